#include "MainWindow.h"

#include "ExportFile.h"
#include "ExportFileLayout.h"
#include "FilesLayout.h"
#include "FilesTableWidget.h"
#include "LastStudiesFile.h"
#include "MenuBar.h"
#include "ParametersLayout.h"
#include "Paths.h"
#include "RunLayout.h"
#include "WindowIconEngine.h"

#include "CmdLine.h"

#include <QAction>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QDockWidget>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QIcon>
#include <QPushButton>
#include <QStatusBar>
#include <QTemporaryFile>
#include <QVBoxLayout>

MainWindow::MainWindow(QWidget *parent)
    : QMainWindow(parent)
{
    setWindowIcon(QIcon(new WindowIconEngine(":tarvik")));
    createMenuBar();

    QVBoxLayout *topLayout = createTopDock();
    createExportFileLayout(topLayout);
    auto *panelsLayout = new QHBoxLayout();
    topLayout->addLayout(panelsLayout, 0);
    createFilesLayout(panelsLayout);
    panelsLayout->addSpacing(30);
    createParametersLayout(panelsLayout);

    createRunLayout();
    openCommandLineStudy(QCoreApplication::arguments());
    // The status bar is left to the first status text.
}

MainWindow::~MainWindow() = default;

void MainWindow::createMenuBar()
{
    setMenuBar(new MenuBar(this));
}

QVBoxLayout *MainWindow::createTopDock()
{
    auto *topLayout = new QVBoxLayout();
    auto *content = new QWidget();
    content->setLayout(topLayout);
    // Fixed in place: no title, cannot be closed, moved or floated.
    auto *dock = new QDockWidget();
    dock->setFeatures(QDockWidget::NoDockWidgetFeatures);
    dock->setWidget(content);
    addDockWidget(Qt::TopDockWidgetArea, dock);
    return topLayout;
}

void MainWindow::createExportFileLayout(QVBoxLayout *topLayout)
{
    exportFileLayout = new ExportFileLayout();
    topLayout->addLayout(exportFileLayout, 0);
}

void MainWindow::createFilesLayout(QHBoxLayout *layout)
{
    filesLayout = new FilesLayout();
    layout->addLayout(filesLayout, 0);
}

void MainWindow::createParametersLayout(QHBoxLayout *layout)
{
    parametersLayout = new ParametersLayout();
    layout->addLayout(parametersLayout, 0);
    parametersLayout->reset();
}

void MainWindow::createRunLayout()
{
    runLayout = new RunLayout();
    auto *central = new QWidget();
    central->setLayout(runLayout);
    connect(runLayout->runButton, SIGNAL(clicked()), this, SLOT(handleRun()));
    setCentralWidget(central);
}

void MainWindow::showStatus(const QString &text)
{
    statusBar()->showMessage(text, 0);
}

void MainWindow::showStatusOf(QWidget *inside, const QString &text)
{
    if (auto *window = qobject_cast<MainWindow *>(inside ? inside->window() : nullptr))
        window->showStatus(text);
}

void MainWindow::handleQuit()
{
    close();
}

void MainWindow::handleAbout()
{
    QMessageBox::about(this, "tarvik",
                       "A simple graphical interface to launch Code_Aster \n\n"
                       "ProductVersion\t0.0.6 \n"
                       "Author\tthe tarvik developers \n"
                       "Contact\tthe tarvik project \n");
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    // A run would outlive the window, so the window goes only with the run;
    // this holds for an emptied study too.
    event->setAccepted(runLayout->isRunning() ? closeWindowDuringRun() : closeStudy());
}

bool MainWindow::closeWindowDuringRun()
{
    bool agreed =
        askQuestion(tr("Study is running\n\nClose study anyway ?"), QMessageBox::Critical) == QMessageBox::Yes;
    // A run that ended while the question was open needs no second answer.
    if (agreed && runLayout->isRunning())
        agreed = runLayout->askAbort();
    if (!agreed) {
        showStatus(tr("operation aborted"));
        return false;
    }
    runLayout->killRun();
    showStatus(tr("Study ") + exportFileLayout->getText() + tr(" is closed"));
    return true;
}

// ---------------------------------------------------------------------------
// Study lifecycle and run request.

QString MainWindow::selectExportFile(bool open)
{
    if (open)
        return QFileDialog::getOpenFileName(this, "select export file", QString(), tr("Export (*export )"));
    // A name typed without an ending gets ".export", as the Windows dialog does
    // by itself, and before the dialog asks whether to replace an existing file.
    QFileDialog dialog(this, "select export file", QString(), tr("Export (*export )"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setDefaultSuffix("export");
    if (dialog.exec() != QDialog::Accepted)
        return QString();
    return dialog.selectedFiles().value(0);
}

bool MainWindow::checkFileName(const QString &path, bool mustExist)
{
    // Only a cancelled dialog gives a null path; an empty export path fails the ending test.
    if (path.isNull()) {
        showStatus(tr("No file selected"));
        return false;
    }
    if (!paths::isExportName(path)) {
        showStatus(tr("Incorrect filename selected"));
        return false;
    }
    // Opened or saved, such a text would reach another file than the one chosen.
    if (!paths::namesItsFile(path)) {
        showStatus(tr("Incorrect filename selected: ") + QDir::toNativeSeparators(path) + tr(" is not UTF-8 text"));
        return false;
    }
    if (mustExist && !QFile::exists(path)) {
        showStatus(tr("File does not exist"));
        return false;
    }
    return true;
}

bool MainWindow::openStudy(const QString &path)
{
    exportFileLayout->setPath(path);
    const QString shownPath = exportFileLayout->getText();
    ExportFile exportFile(shownPath.toStdString());
    const ExportFile::ReadState state = exportFile.getReadState();
    unreadStudyFile = state != ExportFile::ReadState::Study && state != ExportFile::ReadState::Missing;
    filesLayout->filesTable->setFiles(exportFile.getFiles());
    filesLayout->setStudyDir(exportFileLayout->getDir());
    parametersLayout->setParameters(exportFile.getParameters());
    if (shownPath.isEmpty())
        return true;
    // The window then holds an empty study under that path: say so, and keep
    // a file that gave nothing out of the recent studies.
    switch (state) {
    case ExportFile::ReadState::Unreadable:
        showStatus(tr("Study ") + shownPath + tr(" could not be read"));
        return false;
    case ExportFile::ReadState::NoStudyLine:
        showStatus(tr("Study ") + shownPath + tr(" holds no study line"));
        return false;
    case ExportFile::ReadState::TooLarge:
        showStatus(tr("Study ") + shownPath
                   + tr(" is larger than %1 MiB and was not read").arg(ExportFile::maxFileSize / (1024 * 1024)));
        return false;
    case ExportFile::ReadState::TooManyFileLines:
        showStatus(tr("Study ") + shownPath
                   + tr(" has more than %1 file lines and was not read").arg(ExportFile::maxFileLines));
        return false;
    case ExportFile::ReadState::NulByte:
        showStatus(tr("Study ") + shownPath + tr(" holds a NUL byte in a study line and was not read"));
        return false;
    case ExportFile::ReadState::NotUtf8:
        showStatus(tr("Study ") + shownPath + tr(" holds study lines that are not UTF-8 text and was not read"));
        return false;
    case ExportFile::ReadState::Utf16:
        showStatus(tr("Study ") + shownPath + tr(" is UTF-16 text and was not read"));
        return false;
    case ExportFile::ReadState::Missing: // a study named on the command line, to be made there
        showStatus(tr("Study ") + shownPath + tr(" does not exist yet: Save creates it"));
        break;
    case ExportFile::ReadState::Study:
        break;
    }
    LastStudiesFile().addStudy(shownPath);
    return true;
}

void MainWindow::saveStudy()
{
    const auto parameters = parametersLayout->getParameters();
    const auto files = filesLayout->filesTable->getFiles();
    const QString shownPath = exportFileLayout->getText();
    // A study that could not be written must not look saved, nor be offered among the recent ones.
    if (!ExportFile(files, parameters).write(shownPath.toStdString())) {
        showStatus(tr("Study ") + shownPath + tr(" is not saved"));
        return;
    }
    LastStudiesFile().addStudy(shownPath);
    showStatus(tr("Study ") + shownPath + tr(" is saved"));
}

int MainWindow::askQuestion(const QString &text, QMessageBox::Icon icon)
{
    // Its window's own question: centred on it, and never over another window.
    QMessageBox box(this);
    box.setIcon(icon);
    box.setWindowTitle("Question");
    box.setText(text);
    box.addButton(QMessageBox::No)->setText(tr("&No"));
    box.addButton(QMessageBox::Yes)->setText(tr("&Yes"));
    // No is the only button of the no role, so Escape and the close button answer No.
    return box.exec();
}

bool MainWindow::closeStudy()
{
    if (exportFileLayout->getPath().isEmpty() && filesLayout->filesTable->rowCount() == 0)
        return true;
    if (runLayout->isRunning()) {
        if (askQuestion(tr("Study is running\n\nClose study anyway ?"), QMessageBox::Critical) == QMessageBox::No) {
            showStatus(tr("operation aborted"));
            return false;
        }
        // Whatever is answered there, the study goes; the run may go on without it.
        runLayout->handleAbort();
    } else if (askQuestion(tr("close active study ?"), QMessageBox::NoIcon) == QMessageBox::No) {
        showStatus(tr("operation aborted"));
        return false;
    }
    showStatus(tr("Study ") + exportFileLayout->getText() + tr(" is closed"));
    return true;
}

void MainWindow::handleNew()
{
    if (closeStudy())
        openStudy(QString(""));
}

void MainWindow::handleOpen()
{
    const QString path = selectExportFile(true);
    if (checkFileName(path, true) && closeStudy() && openStudy(path))
        showStatus(tr("Study ") + exportFileLayout->getText() + tr(" is open"));
}

void MainWindow::handleReOpen()
{
    const QString path = exportFileLayout->getPath();
    if (checkFileName(path, true) && closeStudy() && openStudy(path))
        showStatus(tr("Study ") + exportFileLayout->getText() + tr(" is reopen"));
}

void MainWindow::finishEditing()
{
    filesLayout->filesTable->finishEditing();
    parametersLayout->finishEditing();
}

void MainWindow::handleSave()
{
    finishEditing();
    if (unreadStudyFile) {
        // The window holds an empty study in place of what the file holds:
        // only the user may choose to write over it.
        showStatus(tr("Study ") + exportFileLayout->getText()
                   + tr(" was not read from its file, so Save asks where to write it"));
        handleSaveAs();
        return;
    }
    if (checkFileName(exportFileLayout->getPath(), false))
        saveStudy();
    else
        handleSaveAs();
}

void MainWindow::handleSaveAs()
{
    finishEditing();
    const QString path = selectExportFile(false);
    if (checkFileName(path, false)) {
        exportFileLayout->setPath(path);
        unreadStudyFile = false; // chosen by the user, after the dialog asked before replacing a file
        // Relative file names and the file dialog of the files panel follow the study to its new place.
        filesLayout->setStudyDir(exportFileLayout->getDir());
        saveStudy();
    }
}

void MainWindow::handleOpenLastStudy()
{
    auto *action = qobject_cast<QAction *>(sender());
    if (!action)
        return;
    const QString path = action->data().toString();
    if (checkFileName(path, true) && closeStudy())
        openStudy(path);
}

void MainWindow::openCommandLineStudy(const QStringList &arguments)
{
    // Only the first argument after the program counts.
    if (arguments.size() < 2)
        return;
    // Checked as it will be opened: the current directory may hold what the argument does not.
    const QString path = paths::commandLineStudyPath(arguments.at(1), QDir::currentPath());
    if (checkFileName(path, false))
        openStudy(path);
}

void MainWindow::handleRun()
{
    finishEditing();
    if (exportFileLayout->getPath().isEmpty()) {
        showStatus(tr("Study should be saved before to run"));
        return;
    }
    const std::string runScript = parametersLayout->getRunScript();
    if (runScript.empty()) {
        showStatus(tr("No Code_Aster version found in ")
                   + QString::fromStdString(paths::versionsDirectory(QCoreApplication::applicationDirPath())));
        return;
    }
    const QString dir = exportFileLayout->getDir();
    const QString fileTemplate = dir + "/XXXXXX.export";
    // The run script reads its argument through cmd.exe, which would expand or
    // split some characters even inside quotes: such a path is not run.
    if (!platform::cmdQuotedArgument(QDir::toNativeSeparators(fileTemplate).toStdString())) {
        showStatus(tr("Cannot run a study whose directory holds % ! \" or a line end: ")
                   + QDir::toNativeSeparators(dir));
        return;
    }
    QString runExportPath;
    {
        // Only its unique name is kept. On Windows the file cannot be replaced
        // or removed while the object lives, even closed.
        QTemporaryFile temporaryFile(fileTemplate);
        temporaryFile.setAutoRemove(false);
        if (!temporaryFile.open()) {
            showStatus(tr("Cannot create temporary export file in ") + QDir::toNativeSeparators(dir));
            return;
        }
        runExportPath = QDir::toNativeSeparators(temporaryFile.fileName());
    }

    ExportFile exportFile(filesLayout->filesTable->getFiles(), parametersLayout->getParameters());
    if (!exportFile.write(runExportPath.toStdString())) {
        QFile::remove(runExportPath);
        showStatus(tr("Cannot write temporary export file ") + runExportPath);
        return;
    }
    runLayout->setRunScript(runScript);
    runLayout->start(runExportPath);
    if (!runLayout->isRunning()) {
        const QString script = QString::fromStdString(runScript);
        showStatus(tr("Run script ") + script
                   + (QFileInfo::exists(script) ? tr(" cannot be started") : tr(" does not exist")));
    }
}
