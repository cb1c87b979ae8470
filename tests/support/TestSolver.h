#pragma once

#include <QList>
#include <QMap>
#include <QPair>
#include <QString>
#include <QStringList>

// A stand-in solver installation for tests: a version directory holding
// bin/run_aster.bat, written from steps that each system's command
// interpreter runs. Here it is an executable POSIX shell script; on Windows a
// real batch file, which cmd.exe runs, with tests/helpers/solver_helper.exe
// for what batch cannot do by itself.
//
// The processes of a run's tree are named python.exe, Python.exe, tee.exe or
// worker.exe: links to sleep (and copies of one parent script) here, copies of
// the helper on Windows. Each records its pid under a label; pids() reads
// them back. Every process of the installation is listed by running(), and
// ended by killLeftovers() and the destructor.
class TestSolver
{
public:
    using Children = QList<QPair<QString, QString>>; // label, name

    // Creates the version directory (and its parents) if needed.
    explicit TestSolver(const QString &versionDir);
    ~TestSolver();
    TestSolver(const TestSolver &) = delete;
    TestSolver &operator=(const TestSolver &) = delete;

    // Writes run_aster.bat from these steps, in order.
    void setScript(const QStringList &steps);
    QString runScript() const;
    QString versionDir() const { return dir; }

    // The steps. Files named by a step live in the bin directory.
    static QString printArguments();   // "argc=N", "arg=[first]", "cwd=DIR" lines
    static QString printExportFile();  // the file named by the first argument
    static QString copyExportFile(const QString &name); // that file, to NAME
    static QString print(const QByteArray &bytes);
    static QString printToStandardError(const QByteArray &bytes, int times = 1);
    static QString pause(int ms);
    static QString spawn(const QString &label, const QString &name); // a sleeping NAME, in the background
    static QString parent(const QString &label, const QString &name, const Children &children);
    // Like spawn, trying to leave the run's containment: in a session and
    // process group of its own here; on Windows it asks to break away from the
    // run's job, which the job refuses.
    static QString detach(const QString &label, const QString &name);
    // Like spawn, the NAME holding open the export file that the script was
    // given, as a solver process reading it does; on Windows without sharing
    // its deletion.
    static QString holdExportFile(const QString &label, const QString &name);
    // Like spawn, from a process that ends at once, so that its parent has
    // ended before anyone looks.
    static QString orphan(const QString &label, const QString &name);
    // A NAME that the script waits for, ending on its own after ms.
    static QString runFor(const QString &label, const QString &name, int ms);
    // The steps, count times; "{i}" in them stands for the round, from 0.
    static QString repeat(int count, const QStringList &steps);
    static QString recordScript(const QString &label); // the pid of the script's own process
    static QString waitForFile(const QString &name);
    // Waits until it is ended, reading nothing from standard input, which the
    // run panel closes. Here the script itself waits; on Windows a helper
    // process does, one more process of the run's tree.
    static QString waitForever();
    // Reads standard input (on Windows a key for pause, then a line), then
    // prints "read returned".
    static QString readInput();
    static QString touch(const QString &name);
    static QString exitWith(int code);
    // The name under which the script's own process runs.
    static QString scriptProcessName();
    // Windows: the helper program that the batch file calls, of which the
    // tree's processes and the stand-in editor are copies.
    static QString helperProgram();

    // LABEL -> pid of what the script recorded so far.
    QMap<QString, qint64> pids() const;
    // True once every label is recorded and its process runs under its final name.
    bool ready(const QMap<QString, QString> &labelNames) const;

    static bool isAlive(qint64 pid); // zombies count as gone
    // The processes of this installation still running, as "pid name" texts.
    QStringList running() const;
    void killLeftovers() const;
    // Removes the version directory too (for one laid beside the test program).
    void removeDirectory();

private:
    QString dir;
    QString pidFile() const;
    QList<qint64> processes() const; // alive or not
};
