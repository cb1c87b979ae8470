#pragma once

#include <QMap>
#include <QString>
#include <QStringList>

// A stand-in solver installation for tests: a version directory holding
// bin/run_aster.bat, an executable POSIX shell script whose body the test
// writes. The script's shell offers:
//   $BIN               the bin directory
//   spawn LABEL NAME   starts a sleeping process named NAME (python.exe,
//                      Python.exe, tee.exe or worker) in the background and
//                      records its pid
//   parent LABEL NAME [CLABEL CNAME]...
//                      starts a process named NAME (python.exe or worker) that
//                      starts sleeping children CNAME and waits for them
//   detach LABEL NAME  like spawn, in a session and process group of its own
//   orphan LABEL NAME  like spawn, from a subshell that ends at once, so its
//                      parent has ended before anyone looks
// Recorded pids are read back with pids(). Every process whose command line
// names the version directory is listed by running(), and killed by
// killLeftovers() and the destructor.
class TestSolver
{
public:
    // Creates the version directory (and its parents) if needed.
    explicit TestSolver(const QString &versionDir);
    ~TestSolver();
    TestSolver(const TestSolver &) = delete;
    TestSolver &operator=(const TestSolver &) = delete;

    // Writes run_aster.bat with this shell body after the common helpers.
    void setScript(const QString &body);
    QString runScript() const;
    QString versionDir() const { return dir; }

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
