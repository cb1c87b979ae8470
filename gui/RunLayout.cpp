#include "RunLayout.h"

#include "MainWindow.h"
#include "MessageTextEdit.h"

#include "CmdLine.h"
#include "ProcessTree.h"
#include "Processes.h"
#include "RunProcess.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QHBoxLayout>
#include <QMessageBox>
#include <QPushButton>
#include <QTextCodec>
#include <QTextDecoder>

namespace {

// How long closing the window waits for a killed run's process to end; a run
// that does not end even then is left rather than the window frozen.
constexpr int killRunWaitMs = 2000;
// How long a run's end waits for the rest of its processes to end, which on
// Windows keep the files they hold open from being removed.
constexpr int runEndWaitMs = 1000;

// Pids travel as decimal text; a text that is no number reads as 0.
std::uint32_t pidNumber(const QString &pid)
{
    return pid.toUInt(nullptr, 10);
}

QStringList pidTexts(const platform::PidList &pids)
{
    QStringList texts;
    texts.reserve(static_cast<int>(pids.size()));
    for (const std::uint32_t pid : pids)
        texts << QString::number(pid);
    return texts;
}

} // namespace

RunLayout::RunLayout(QWidget *parent)
    : QVBoxLayout(parent),
      pythonName(QStringLiteral("python.exe")),
      teeName(QStringLiteral("tee.exe"))
{
    auto *buttonsLayout = new QHBoxLayout();
    buttonsLayout->addStretch(0);
    addLayout(buttonsLayout, 0);

    runButton = new QPushButton(QStringLiteral("Run"));
    buttonsLayout->addWidget(runButton);

    abortButton = new QPushButton(QStringLiteral("Abort"));
    abortButton->setEnabled(false);
    connect(abortButton, SIGNAL(clicked()), this, SLOT(handleAbort()));
    buttonsLayout->addWidget(abortButton);

    killButton = new QPushButton(QStringLiteral("Kill"));
    killButton->setEnabled(false);
    connect(killButton, SIGNAL(clicked()), this, SLOT(handleKill()));
    buttonsLayout->addWidget(killButton);
    updateToolTips();

    messageTextEdit = new MessageTextEdit();
    messageTextEdit->setStyleSheet(QStringLiteral("font: 10pt \"Courier\";"));
    addWidget(messageTextEdit, 0);

    decoder.reset(QTextCodec::codecForName("cp1252")->makeDecoder());
}

RunLayout::~RunLayout()
{
    // A run still going ends with the panel, and then its temporary export
    // file goes: a process of the run could still hold it open before.
    killRun();
}

bool RunLayout::isRunning() const
{
    return process != nullptr;
}

void RunLayout::setRunScript(const std::string &script)
{
    runScript = QString::fromStdString(script);
    updateToolTips();
}

void RunLayout::updateToolTips()
{
    abortButton->setToolTip(QStringLiteral("Terminates ") + pythonName
                            + QStringLiteral(" processes smoothly,\n") + runScript
                            + QStringLiteral(" should clean temporary scratch files."));
    killButton->setToolTip(
        QStringLiteral("Force to kill all processes (to be used if 'Abort' hangs),\n") + runScript
        + QStringLiteral(" will not clean temporary scratch files"));
}

void RunLayout::start(const QString &path)
{
    if (process)
        return;
    messageTextEdit->clearOutput();

    process = new RunProcess(this);
    connect(process, SIGNAL(readyReadStandardOutput()), this, SLOT(handleReadyRead()));
    connect(process, SIGNAL(finished(int, QProcess::ExitStatus)), this, SLOT(handleFinished()));
    process->setWorkingDirectory(QDir::toNativeSeparators(QCoreApplication::applicationDirPath()));
    // Standard error is never shown; left to the process object it would pile
    // up in memory for the whole run.
    process->setStandardErrorFile(QProcess::nullDevice());
    // Nothing is ever written to the run: a script that reads its input
    // ("pause", "set /p") gets end of file rather than waiting for ever.
    process->setStandardInputFile(QProcess::nullDevice());
    exportPath = path;

    // The run script is a batch file: cmd.exe reads its command line again, so
    // the path goes quoted, and a path that quoting cannot protect is not run.
    const QString argument = QDir::toNativeSeparators(path);
    const auto quoted = platform::cmdQuotedArgument(argument.toStdString());
    if (quoted) {
#ifdef Q_OS_WIN
        process->setNativeArguments(QString::fromStdString(*quoted));
        process->start(runScript, QStringList(), QIODevice::ReadWrite);
#else
        process->start(runScript, QStringList{argument}, QIODevice::ReadWrite);
#endif
        process->waitForStarted(30000);
        process->enterContainment();
    }

    runButton->setEnabled(false);
    abortButton->setEnabled(true);
    killButton->setEnabled(true);

    if (!quoted || process->error() == QProcess::FailedToStart) {
        // None of its signals is being delivered: it can go at once.
        delete process;
        process = nullptr;
        handleFinished();
    }
}

void RunLayout::killRun()
{
    if (!process)
        return;
    RunProcess *running = process;
    const QDeadlineTimer deadline(killRunWaitMs);
    killEverything();
    // The end arrives through handleFinished, which removes the temporary file.
    const auto remaining = [&deadline] { return static_cast<int>(deadline.remainingTime()); };
    if (!running->waitForFinished(remaining()) && process == running) {
        running->kill();
        running->waitForFinished(remaining());
    }
    if (process == running)
        handleFinished();
}

void RunLayout::killEverything()
{
    if (!process)
        return;
    // Held at once, the run starts nothing more while its tree is walked.
    process->holdContained();
    killProcesses(process->endedOneByOne(getProcessTreePids(false)));
    // Then the rest at once: whatever the walk could not reach (processes
    // whose parent has ended, or that were started after their parent was
    // looked at) and, where the system has groups, the group's members.
    process->killContained();
}

QWidget *RunLayout::questionParent() const
{
    // The window the panel stands in: its questions belong to it.
    return parentWidget() ? parentWidget()->window() : nullptr;
}

bool RunLayout::askAbort()
{
    QMessageBox box(QMessageBox::Warning, QString(), QStringLiteral("Kill all python aster processes ?"),
                    QMessageBox::Yes | QMessageBox::No, questionParent());
    return box.exec() == QMessageBox::Yes;
}

void RunLayout::handleAbort()
{
    if (!askAbort())
        return;
    const platform::ProcessList processes = getProcessTreePids(true);
    if (processes.empty()) {
        MainWindow::showStatusOf(parentWidget(), QStringLiteral("No ") + pythonName
                                                     + QStringLiteral(" process to abort was found"));
        return;
    }
    killProcesses(processes);
    abortButton->setEnabled(false);
}

void RunLayout::handleKill()
{
    QMessageBox box(QMessageBox::Critical, QString(), QStringLiteral("Kill everything ?"),
                    QMessageBox::Yes | QMessageBox::No, questionParent());
    if (box.exec() != QMessageBox::Yes)
        return;
    // The run's own process ends with the rest, and its end brings handleFinished.
    killEverything();
}

void RunLayout::handleReadyRead()
{
    if (!process)
        return;
    messageTextEdit->appendOutput(decoder->toUnicode(process->readAllStandardOutput()));
}

void RunLayout::handleFinished()
{
    if (process) {
        // A run is over when its script is: what the script left running goes
        // with it, rather than run on where no button reaches it.
        process->killContained();
        // A process still ending keeps the temporary export file open, and on
        // Windows an open file cannot be removed.
        process->waitForContainedEnd(runEndWaitMs);
        // We are inside the process's own finished(): delete it later.
        process->deleteLater();
        process = nullptr;
    }
    QFile::remove(exportPath);
    abortButton->setEnabled(false);
    killButton->setEnabled(false);
    runButton->setEnabled(true);
}

// ---------------------------------------------------------------------------
// Process tree: the rules live in the platform layer; these only convert.

QStringList RunLayout::getChildPids(const QString &pid) const
{
    return getChildrenPids({pid});
}

QStringList RunLayout::getChildrenPids(const QStringList &pids) const
{
    platform::PidList parents;
    for (const QString &pid : pids)
        parents.push_back(pidNumber(pid));
    return pidTexts(platform::childPids(parents));
}

platform::ProcessList RunLayout::getProcessTreePids(bool abort) const
{
    if (!process)
        return {};
    const auto root = static_cast<std::uint32_t>(process->processId());
    return platform::processTreeSelection(root, abort, pythonName.toStdString(), teeName.toStdString());
}

QString RunLayout::getProcessName(const QString &pid)
{
    return QString::fromLocal8Bit(platform::processBaseName(pidNumber(pid)).c_str());
}

void RunLayout::killProcesses(const platform::ProcessList &processes)
{
    for (const platform::ProcessEntry &entry : processes)
        platform::terminateProcess(entry);
}
