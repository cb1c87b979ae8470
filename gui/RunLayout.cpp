#include "RunLayout.h"

#include "MessageTextEdit.h"

#include "CmdLine.h"
#include "Processes.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QHBoxLayout>
#include <QMap>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QSet>
#include <QTextCodec>
#include <QTextDecoder>

namespace {

// How long closing the window waits for a killed run to end.
constexpr int killRunWaitMs = 5000;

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

RunLayout::~RunLayout() = default;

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

    process = new QProcess(this);
    connect(process, SIGNAL(readyReadStandardOutput()), this, SLOT(handleReadyRead()));
    connect(process, SIGNAL(finished(int, QProcess::ExitStatus)), this, SLOT(handleFinished()));
    process->setWorkingDirectory(QDir::toNativeSeparators(QCoreApplication::applicationDirPath()));
    // Standard error is never shown; left to the process object it would pile
    // up in memory for the whole run.
    process->setStandardErrorFile(QProcess::nullDevice());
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
    QProcess *running = process;
    killProcesses(getProcessTreePids(false));
    // The end arrives through handleFinished, which removes the temporary file.
    if (!running->waitForFinished(killRunWaitMs) && process == running) {
        running->kill();
        running->waitForFinished(killRunWaitMs);
    }
    if (process == running)
        handleFinished();
}

void RunLayout::handleAbort()
{
    QMessageBox box(QMessageBox::Warning, QString(), QStringLiteral("Kill all python aster processes ?"),
                    QMessageBox::Yes | QMessageBox::No);
    if (box.exec() != QMessageBox::Yes)
        return;
    const QStringList pids = getProcessTreePids(true);
    if (pids.isEmpty())
        return;
    killProcesses(pids);
    abortButton->setEnabled(false);
}

void RunLayout::handleKill()
{
    QMessageBox box(QMessageBox::Critical, QString(), QStringLiteral("Kill everything ?"),
                    QMessageBox::Yes | QMessageBox::No);
    if (box.exec() != QMessageBox::Yes)
        return;
    killProcesses(getProcessTreePids(false));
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
// Process tree. Pids travel as decimal text; a text that is no number reads as 0.

QStringList RunLayout::getChildPids(const QString &pid) const
{
    QStringList children;
    const std::uint32_t parent = pid.toUInt(nullptr, 10);
    for (const platform::ProcessEntry &entry : platform::processSnapshot()) {
        if (entry.parentPid == parent)
            children << QString::number(entry.pid);
    }
    return children;
}

QStringList RunLayout::getChildrenPids(const QStringList &pids) const
{
    QStringList children;
    for (const QString &pid : pids)
        children << getChildPids(pid);
    return children;
}

QStringList RunLayout::getProcessTreePids(bool abort) const
{
    if (!process || process->processId() == 0)
        return {};

    QMap<int, QStringList> levels;
    levels[0] = QStringList{QString::number(process->processId())};
    QSet<QString> seen{levels[0].first()};
    int deepest = 0;
    for (;;) {
        QStringList children = getChildrenPids(levels[deepest]);
        // A stale parent id (a reused pid) could lead back into the tree; no pid twice.
        QStringList fresh;
        for (const QString &child : children) {
            if (!seen.contains(child)) {
                seen.insert(child);
                fresh << child;
            }
        }
        if (fresh.isEmpty())
            break;
        levels[++deepest] = fresh;
    }

    QStringList selection;
    for (int level = deepest; level >= 0; --level) {
        if (!abort) {
            selection << levels[level];
            continue;
        }
        int pythonCount = 0;
        int teeCount = 0;
        QStringList candidates;
        for (const QString &pid : levels[level]) {
            const QString name = getProcessName(pid).simplified();
            if (name == pythonName) {
                ++pythonCount;
                candidates << pid;
            } else if (name == teeName) {
                ++teeCount;
            }
        }
        if (pythonCount > 0 && pythonCount == teeCount)
            return candidates;
    }
    return selection;
}

QString RunLayout::getProcessName(const QString &pid)
{
    return QString::fromLocal8Bit(platform::processBaseName(pid.toUInt(nullptr, 10)).c_str());
}

void RunLayout::killProcesses(const QStringList &pids)
{
    for (const QString &pid : pids)
        platform::terminateProcess(pid.toUInt(nullptr, 10));
}
