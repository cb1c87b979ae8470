#pragma once

#include "Processes.h"

#include <QString>
#include <QStringList>
#include <QVBoxLayout>

#include <memory>
#include <string>

class MessageTextEdit;
class QPushButton;
class QTextDecoder;
class QWidget;
class RunProcess;

// The run panel: Run, Abort and Kill over the output view. It runs one
// solver process at a time and ends the run's whole process tree on request.
class RunLayout : public QVBoxLayout
{
    Q_OBJECT
    friend class MainWindow; // the study's closing offers Abort through handleAbort()

public:
    explicit RunLayout(QWidget *parent = nullptr);
    ~RunLayout() override;

    bool isRunning() const;
    void setRunScript(const std::string &script);
    void start(const QString &path);

    // Ends every process of a going run without asking, as Kill does, waits
    // (a few seconds at most, whether or not it ends) for its end and removes
    // its temporary export file. Nothing when no run.
    void killRun();

    // Abort's question, "Kill all python aster processes ?": true on Yes.
    bool askAbort();

    // The run's process tree, level by level from the started process, and its
    // termination. A selection lists the processes in termination order, each
    // with the creation time that its termination checks, so that a pid taken
    // over by another program since is left alone. The Kill selection (abort
    // false) stops each process as it is found where the system can: it is
    // meant to be ended.
    QStringList getChildPids(const QString &pid) const;
    QStringList getChildrenPids(const QStringList &pids) const;
    platform::ProcessList getProcessTreePids(bool abort) const;
    static QString getProcessName(const QString &pid);
    static void killProcesses(const platform::ProcessList &processes);

    QPushButton *runButton = nullptr;
    QPushButton *abortButton = nullptr;
    QPushButton *killButton = nullptr;
    MessageTextEdit *messageTextEdit = nullptr;

private slots:
    void handleAbort();
    void handleKill();
    void handleReadyRead();
    void handleFinished();

private:
    void updateToolTips();
    // The Kill selection's terminations, then whatever of the run is left.
    void killEverything();
    QWidget *questionParent() const;

    QString runScript;
    QString pythonName;
    QString teeName;
    RunProcess *process = nullptr;
    std::unique_ptr<QTextDecoder> decoder; // one for every run: it keeps its state between chunks
    QString exportPath;
};
