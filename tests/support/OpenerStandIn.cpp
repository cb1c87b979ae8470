/*
 * Fakes the desktop's file opener for tests. On Unix it is a shell script named xdg-open in a
 * temporary bin directory that appends its arguments to calls.log. On Windows it is registry
 * entries that send the given endings to a copy of the helper program. setMode switches between
 * the modes by rewriting PATH and a marker file, or the registry command. calls() and clearCalls()
 * read and delete the log, and the destructor restores PATH.
 */
#include "OpenerStandIn.h"

#include "TestMain.h"
#include "TestSolver.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSettings>

OpenerStandIn::OpenerStandIn(const QStringList &fileEndings) : endings(fileEndings)
{
    callLog = binDir.filePath(QStringLiteral("calls.log"));
    // Kept so that setMode can prepend bin to it and the destructor can put it back.
    savedPath = qgetenv("PATH");
#ifdef Q_OS_WIN
    if (!testsupport::runsUnderWine()) {
        why = QStringLiteral("would change this user's file associations; runs in the tests' own wine prefix");
        return;
    }
    // The helper records the call as an editor does when it is named so.
    QFile::copy(TestSolver::helperProgram(), binDir.filePath(QStringLiteral("editor.exe")));
#else
    QFile script(binDir.filePath(QStringLiteral("xdg-open")));
    script.open(QIODevice::WriteOnly);
    // With a file named xdg-open.fails beside it, the script prints an error and exits 3.
    // Otherwise it appends the argument count and then each argument on a line of its own; e.g.
    // opening /tmp/a.comm appends 1 and /tmp/a.comm.
    script.write("#!/bin/sh\n"
                 "if [ -e \"$0.fails\" ]; then echo 'x-terminal-emulator: not found' >&2; exit 3; fi\n"
                 "{ printf '%s\\n' \"$#\"; for a in \"$@\"; do printf '%s\\n' \"$a\"; done; } >> '"
                 + QFile::encodeName(callLog) + "'\n");
    script.close();
    script.setPermissions(script.permissions() | QFile::ExeOwner);
#endif
    // Starts recording, with bin first on PATH.
    setMode(Mode::Records);
}

OpenerStandIn::~OpenerStandIn()
{
    qputenv("PATH", savedPath);
}

QString OpenerStandIn::unavailable(Mode mode)
{
#ifdef Q_OS_WIN
    if (mode == Mode::Absent)
        return QStringLiteral("Windows keeps its own programs for text files");
#else
    Q_UNUSED(mode);
#endif
    return QString();
}

void OpenerStandIn::setMode(Mode mode)
{
    // When the constructor gave a reason in why, no mode is ever set up, so PATH and the registry
    // are left untouched.
    if (!why.isEmpty())
        return;
#ifdef Q_OS_WIN
    QSettings classes(QStringLiteral("HKEY_CLASSES_ROOT"), QSettings::NativeFormat);
    const QString program = mode == Mode::Records ? binDir.filePath(QStringLiteral("editor.exe"))
                                                  : binDir.filePath(QStringLiteral("missing/editor.exe"));
    // A file type of this test program's own: the test programs run side by
    // side in one wine prefix, each with endings of its own.
    const QString type = QStringLiteral("tarvik.standin.%1").arg(QCoreApplication::applicationPid());
    for (const QString &ending : endings)
        classes.setValue(ending + QStringLiteral("/Default"), type);
    classes.setValue(type + QStringLiteral("/shell/open/command/Default"),
                     QLatin1Char('"') + QDir::toNativeSeparators(program) + QStringLiteral("\" \"%1\""));
    classes.sync();
#else
    const QString failsMark = binDir.filePath(QStringLiteral("xdg-open.fails"));
    if (mode == Mode::Fails) {
        QFile mark(failsMark);
        mark.open(QIODevice::WriteOnly);
    } else {
        QFile::remove(failsMark);
    }
    // Absent leaves PATH as a single empty directory, so no program at all can be found by name,
    // not just xdg-open.
    if (mode == Mode::Absent)
        qputenv("PATH", QFile::encodeName(emptyDir.path()));
    else
        qputenv("PATH", QFile::encodeName(binDir.path()) + ":" + savedPath);
#endif
}

QStringList OpenerStandIn::calls() const
{
    QFile log(callLog);
    // No log means no call since construction or the last clearCalls(); the result is then an
    // empty list.
    if (!log.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(log.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

void OpenerStandIn::clearCalls()
{
    QFile::remove(callLog);
}
