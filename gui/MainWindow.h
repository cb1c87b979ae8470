#pragma once

#include <QMainWindow>
#include <QMessageBox>
#include <QString>
#include <QStringList>

class QCloseEvent;
class QHBoxLayout;
class QVBoxLayout;
class ExportFileLayout;
class FilesLayout;
class ParametersLayout;
class RunLayout;

// The program's only top-level window: the menu bar, a fixed dock with the
// export-path row over the files panel and the parameters grid, the run panel
// as central widget, and the status bar for short texts.
class MainWindow : public QMainWindow
{
    Q_OBJECT
public:
    explicit MainWindow(QWidget *parent = nullptr);
    ~MainWindow() override;

    // Read-only access to the panels, for the tests; the window owns them.
    ExportFileLayout *getExportFileLayout() const { return exportFileLayout; }
    FilesLayout *getFilesLayout() const { return filesLayout; }
    ParametersLayout *getParametersLayout() const { return parametersLayout; }
    RunLayout *getRunLayout() const { return runLayout; }

    // Opens the study named by the first argument after the program, if any;
    // the constructor calls it with QCoreApplication::arguments().
    void openCommandLineStudy(const QStringList &arguments);

    // Every status text of the window goes here; it stays until the next one.
    void showStatus(const QString &text);
    // The status bar of the window a panel stands in; a panel outside a
    // MainWindow says nothing.
    static void showStatusOf(QWidget *inside, const QString &text);

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    // Construction steps.
    void createMenuBar();
    QVBoxLayout *createTopDock();
    void createExportFileLayout(QVBoxLayout *topLayout);
    void createFilesLayout(QHBoxLayout *layout);
    void createParametersLayout(QHBoxLayout *layout);
    void createRunLayout();

    // Study lifecycle.
    QString selectExportFile(bool open);
    bool checkFileName(const QString &path, bool mustExist);
    // False, with the reason in the status bar, when the file gave no study.
    bool openStudy(const QString &path);
    void saveStudy();
    int askQuestion(const QString &text, QMessageBox::Icon icon);
    bool closeStudy();
    // Finishes an edit still in progress, so that what is written is what the
    // window shows once the user moves on.
    void finishEditing();
    // Closing the window while a run goes on: both questions, then the whole run ends.
    bool closeWindowDuringRun();

private slots:
    void handleNew();
    void handleOpen();
    void handleReOpen();
    void handleSave();
    void handleSaveAs();
    void handleQuit();
    void handleOpenLastStudy();
    void handleAbout();
    void handleRun();

private:
    ExportFileLayout *exportFileLayout = nullptr;
    FilesLayout *filesLayout = nullptr;
    ParametersLayout *parametersLayout = nullptr;
    RunLayout *runLayout = nullptr;
    // The file at the export path gave no study when it was opened (it could
    // not be read, or held no study line): Save does not write over it, but
    // asks where to save, as Save as does.
    bool unreadStudyFile = false;
};
