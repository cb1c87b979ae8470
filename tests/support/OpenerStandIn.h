#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

// Stands in for what the desktop starts to open a file: an xdg-open put first
// on PATH here; on Windows a copy of the helper program registered for the
// given file endings, only in the tests' own wine prefix; no two test
// programs may use the same ending. Each call is recorded as its argument
// count, then one line per argument.
class OpenerStandIn
{
public:
    enum class Mode {
        Records, // opens nothing, records the call
        Fails,   // fails as xdg-open does when no program can take the file;
                 // on Windows the registered program does not exist
        Absent,  // there is no xdg-open at all (not offered on Windows)
    };

    explicit OpenerStandIn(const QStringList &endings);
    ~OpenerStandIn();
    OpenerStandIn(const OpenerStandIn &) = delete;
    OpenerStandIn &operator=(const OpenerStandIn &) = delete;

    // Why the stand-in cannot be used here; empty when it can.
    QString unavailable() const { return why; }
    // Why this mode cannot be set up here; empty when it can.
    static QString unavailable(Mode mode);
    void setMode(Mode mode);
    QStringList calls() const;
    void clearCalls();

private:
    QTemporaryDir binDir;
    QTemporaryDir emptyDir;
    QStringList endings;
    QString callLog;
    QByteArray savedPath;
    QString why;
};
