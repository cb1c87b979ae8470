#include "TestSolver.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTextStream>
#include <QThread>

#include <signal.h>

namespace {

bool writeExecutable(const QString &path, const QString &text)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    file.write(text.toUtf8());
    file.close();
    return file.setPermissions(file.permissions() | QFileDevice::ExeOwner | QFileDevice::ExeGroup
                               | QFileDevice::ExeOther);
}

QByteArray readProcFile(qint64 pid, const char *name)
{
    QFile file(QStringLiteral("/proc/%1/%2").arg(pid).arg(QLatin1String(name)));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

QString shellQuoted(const QString &text)
{
    QString quoted = text;
    quoted.replace(QLatin1String("'"), QLatin1String("'\\''"));
    return QLatin1Char('\'') + quoted + QLatin1Char('\'');
}

} // namespace

TestSolver::TestSolver(const QString &versionDir) : dir(QDir::cleanPath(versionDir))
{
    QDir().mkpath(dir + QStringLiteral("/bin/nest"));
    const QString bin = dir + QStringLiteral("/bin");
    const QString sleep = QStandardPaths::findExecutable(QStringLiteral("sleep"));
    // Linked binaries run under the link's name, as /proc/<pid>/comm shows it.
    for (const char *name : {"python.exe", "Python.exe", "tee.exe", "worker"})
        QFile::link(sleep, bin + QLatin1Char('/') + QLatin1String(name));
    // A script's comm is its own file name, so copies of one parent script
    // stand for a python.exe or a worker that has children.
    const QString parentScript = QStringLiteral(
        "#!/bin/sh\n"
        "BIN=%1\n"
        "while [ $# -ge 2 ]; do\n"
        "  \"$BIN/$2\" 120 &\n"
        "  echo \"$1 $!\" >> %2\n"
        "  shift 2\n"
        "done\n"
        "wait\n").arg(shellQuoted(bin), shellQuoted(pidFile()));
    for (const char *name : {"python.exe", "worker"})
        writeExecutable(bin + QStringLiteral("/nest/") + QLatin1String(name), parentScript);
    setScript(QString());
}

TestSolver::~TestSolver()
{
    killLeftovers();
}

QString TestSolver::pidFile() const
{
    return dir + QStringLiteral("/pids");
}

QString TestSolver::runScript() const
{
    return dir + QStringLiteral("/bin/run_aster.bat");
}

void TestSolver::setScript(const QString &body)
{
    QFile::remove(pidFile());
    const QString bin = dir + QStringLiteral("/bin");
    const QString header = QStringLiteral(
        "#!/bin/sh\n"
        "BIN=%1\n"
        "PIDS=%2\n"
        "spawn() { \"$BIN/$2\" 120 & echo \"$1 $!\" >> \"$PIDS\"; }\n"
        "parent() { label=$1; name=$2; shift 2; \"$BIN/nest/$name\" \"$@\" & echo \"$label $!\" >> \"$PIDS\"; }\n"
        "detach() { setsid \"$BIN/$2\" 120 & echo \"$1 $!\" >> \"$PIDS\"; }\n"
        "orphan() { ( \"$BIN/$2\" 120 & echo \"$1 $!\" >> \"$PIDS\" ); }\n")
        .arg(shellQuoted(bin), shellQuoted(pidFile()));
    writeExecutable(runScript(), header + body + QLatin1Char('\n'));
}

QMap<QString, qint64> TestSolver::pids() const
{
    QMap<QString, qint64> result;
    QFile file(pidFile());
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return result;
    QTextStream in(&file);
    while (!in.atEnd()) {
        const QStringList fields = in.readLine().split(QLatin1Char(' '));
        if (fields.size() == 2)
            result.insert(fields[0], fields[1].toLongLong());
    }
    return result;
}

bool TestSolver::ready(const QMap<QString, QString> &labelNames) const
{
    const QMap<QString, qint64> recorded = pids();
    for (auto it = labelNames.begin(); it != labelNames.end(); ++it) {
        if (!recorded.contains(it.key()))
            return false;
        if (readProcFile(recorded.value(it.key()), "comm").trimmed() != it.value().toLocal8Bit())
            return false;
    }
    return true;
}

bool TestSolver::isAlive(qint64 pid)
{
    const QByteArray stat = readProcFile(pid, "stat");
    const int close = stat.lastIndexOf(')');
    if (close < 0)
        return false;
    const QByteArray state = stat.mid(close + 1).trimmed().left(1);
    return state != "Z" && state != "X";
}

QList<qint64> TestSolver::processes() const
{
    // Every process started from this installation names it on its command line.
    const QByteArray marker = dir.toLocal8Bit();
    QList<qint64> found;
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs);
    for (const QString &entry : entries) {
        bool ok = false;
        const qint64 pid = entry.toLongLong(&ok);
        if (ok && pid > 1 && readProcFile(pid, "cmdline").contains(marker))
            found << pid;
    }
    return found;
}

QStringList TestSolver::running() const
{
    QStringList alive;
    for (qint64 pid : processes()) {
        if (isAlive(pid))
            alive << QString::number(pid) + QLatin1Char(' ')
                         + QString::fromLocal8Bit(readProcFile(pid, "comm").trimmed());
    }
    return alive;
}

void TestSolver::killLeftovers() const
{
    // In rounds, since a process may start another just before it is killed.
    for (int round = 0; round < 100; ++round) {
        bool any = false;
        for (qint64 pid : processes()) {
            if (isAlive(pid)) {
                ::kill(static_cast<pid_t>(pid), SIGKILL);
                any = true;
            }
        }
        if (!any)
            return;
        QThread::msleep(20);
    }
}

void TestSolver::removeDirectory()
{
    killLeftovers();
    QDir(dir).removeRecursively();
}
