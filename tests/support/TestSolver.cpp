#include "TestSolver.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTextStream>
#include <QThread>

#ifdef Q_OS_WIN
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#include <tlhelp32.h>
#else
#include <signal.h>
#include <sys/stat.h>
#endif

namespace {

// Truncates any earlier script and marks it executable for owner, group and others; the result is
// false when open fails or when the permission change fails.
bool writeScript(const QString &path, const QByteArray &text)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    file.write(text);
    file.close();
    return file.setPermissions(file.permissions() | QFileDevice::ExeOwner | QFileDevice::ExeGroup
                               | QFileDevice::ExeOther);
}

#ifdef Q_OS_WIN

// %HELPER% is expanded by cmd at run time from the set line in the script header, so step text
// holds no path.
QString helperCall(const QString &arguments)
{
    return QStringLiteral("\"%HELPER%\" ") + arguments;
}

// Where a copy named NAME lives in bin: one name differing only in case needs
// a directory of its own on a file system that ignores case.
QString copyPath(const QString &name)
{
    // Example: "Python.exe" maps to "case\Python.exe" while "python.exe" stays as it is, so the
    // two copies never share a directory.
    return name == QLatin1String("Python.exe") ? QStringLiteral("case\\Python.exe") : name;
}

// Gives only the file name of the process image, such as worker.exe, or an empty string when the
// process cannot be opened or queried.
QString processImageBaseName(qint64 pid)
{
    HANDLE handle = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, static_cast<DWORD>(pid));
    if (!handle)
        return QString();
    wchar_t buffer[MAX_PATH] = {};
    DWORD size = MAX_PATH;
    const bool ok = QueryFullProcessImageNameW(handle, 0, buffer, &size);
    CloseHandle(handle);
    return ok ? QFileInfo(QString::fromWCharArray(buffer, static_cast<int>(size))).fileName() : QString();
}

#else

// Reads /proc/<pid>/<name> whole; the result is empty when the process is gone or the file cannot
// be opened.
QByteArray readProcFile(qint64 pid, const char *name)
{
    QFile file(QStringLiteral("/proc/%1/%2").arg(pid).arg(QLatin1String(name)));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

// Wraps the text in single quotes for sh; an embedded quote closes, escapes and reopens the
// quoting, so it's becomes 'it'\''s'.
QString shellQuoted(const QString &text)
{
    QString quoted = text;
    quoted.replace(QLatin1String("'"), QLatin1String("'\\''"));
    return QLatin1Char('\'') + quoted + QLatin1Char('\'');
}

// Every byte as an octal escape, for printf.
QString octal(const QByteArray &bytes)
{
    // Example: a newline byte (10) becomes \012. The output holds only backslashes and digits, so
    // it needs no further quoting inside a single-quoted printf format.
    QString text;
    for (const char c : bytes)
        text += QStringLiteral("\\%1").arg(static_cast<unsigned char>(c), 3, 8, QLatin1Char('0'));
    return text;
}

#endif

} // namespace

// The cleaned path becomes dir, from which bin, the pids file, the run script and the process
// markers are all derived.
TestSolver::TestSolver(const QString &versionDir) : dir(QDir::cleanPath(versionDir))
{
    const QString bin = dir + QStringLiteral("/bin");
#ifdef Q_OS_WIN
    // bin/case holds the second copy, the one named Python.exe; see copyPath.
    QDir().mkpath(bin + QStringLiteral("/case"));
    const QString helper = helperProgram();
    for (const char *name : {"solver_helper.exe", "python.exe", "tee.exe", "worker.exe"})
        QFile::copy(helper, bin + QLatin1Char('/') + QLatin1String(name));
    QFile::copy(helper, bin + QStringLiteral("/case/Python.exe"));
#else
    QDir().mkpath(bin + QStringLiteral("/nest"));
    const QString sleep = QStandardPaths::findExecutable(QStringLiteral("sleep"));
    // Linked binaries run under the link's name, as /proc/<pid>/comm shows it.
    for (const char *name : {"python.exe", "Python.exe", "tee.exe", "worker.exe"})
        QFile::link(sleep, bin + QLatin1Char('/') + QLatin1String(name));
    // A script's comm is its own file name, so copies of one parent script
    // stand for a python.exe or a worker.exe that has children.
    const QString parentScript = QStringLiteral(
        "#!/bin/sh\n"
        "BIN=%1\n"
        "while [ $# -ge 2 ]; do\n"
        "  \"$BIN/$2\" 120 &\n"
        "  echo \"$1 $!\" >> %2\n"
        "  shift 2\n"
        "done\n"
        "wait\n").arg(shellQuoted(bin), shellQuoted(pidFile()));
    // The nest scripts take label/name pairs. Each pair starts bin/<name> 120 in the background
    // and appends its label and pid to the pids file, and the script then waits for all of them.
    // Example: nest/python.exe c worker.exe starts one worker.exe labelled c.
    for (const char *name : {"python.exe", "worker.exe"})
        writeScript(bin + QStringLiteral("/nest/") + QLatin1String(name), parentScript.toUtf8());
    // Created with owner-only access; waitForever() is the only step that reads it.
    mkfifo(QFile::encodeName(bin + QStringLiteral("/forever")).constData(), 0600);
#endif
    // Starts with a script holding only the header, so run_aster.bat exists and does nothing until
    // a test sets steps.
    setScript({});
}

// Kills whatever the installation left running but keeps the directory; removeDirectory() deletes
// that as well.
TestSolver::~TestSolver()
{
    killLeftovers();
}

QString TestSolver::pidFile() const
{
    return dir + QStringLiteral("/pids");
}

// One name on every platform; on Unix this file is a shell script despite its .bat ending.
QString TestSolver::runScript() const
{
    return dir + QStringLiteral("/bin/run_aster.bat");
}

QString TestSolver::helperProgram()
{
    // Beside the test programs, which live two levels down in tests/<name>/launcher.
    return QDir::cleanPath(QCoreApplication::applicationDirPath() + QStringLiteral("/../../solver_helper.exe"));
}

#ifdef Q_OS_WIN

void TestSolver::setScript(const QStringList &steps)
{
    // Removing the pids file first keeps labels recorded by an earlier run from satisfying ready()
    // for the new script.
    QFile::remove(pidFile());
    // Paths come from the script's own place, so the file itself stays ASCII.
    const QString header = QStringLiteral(
        "@echo off\r\n"
        "setlocal\r\n"
        "set \"BIN=%~dp0\"\r\n"
        "set \"HELPER=%~dp0solver_helper.exe\"\r\n"
        "set \"PIDS=%~dp0..\\pids\"\r\n");
    // Lines are joined with CRLF for cmd, and the text is written as Latin-1, so characters beyond
    // that range do not survive toLatin1.
    writeScript(runScript(), (header + steps.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")).toLatin1());
}

QString TestSolver::printArguments()
{
    // %* hands every argument the script received to the helper's report command.
    return helperCall(QStringLiteral("report %*"));
}

QString TestSolver::printExportFile()
{
    // %1 here is the batch file's first argument; arg() is never called on this text, so Qt leaves
    // it alone.
    return helperCall(QStringLiteral("cat %1"));
}

QString TestSolver::copyExportFile(const QString &name)
{
    // %1 is the batch file's first argument here, not a placeholder.
    return QStringLiteral("copy /y %1 \"%BIN%") + name + QStringLiteral("\" >nul");
}

QString TestSolver::print(const QByteArray &bytes)
{
    // Hex-encodes the bytes so any byte value crosses the cmd line intact; e.g. "hi" is passed as
    // 6869.
    return helperCall(QStringLiteral("print ") + QString::fromLatin1(bytes.toHex()));
}

QString TestSolver::printToStandardError(const QByteArray &bytes, int times)
{
    // The helper receives the repeat count first, then the hex bytes; e.g. times 3 and "ab" give
    // stderr 3 6162.
    return helperCall(QStringLiteral("stderr %1 %2").arg(times).arg(QString::fromLatin1(bytes.toHex())));
}

QString TestSolver::pause(int ms)
{
    // Milliseconds are passed unchanged here; the Unix version converts them to seconds.
    return helperCall(QStringLiteral("sleep %1").arg(ms));
}

QString TestSolver::spawn(const QString &label, const QString &name)
{
    return parent(label, name, {});
}

QString TestSolver::parent(const QString &label, const QString &name, const Children &children)
{
    // Each child pair is appended as its label and copied name; e.g. a child {"c", "worker.exe"}
    // adds " c worker.exe" after the parent's own label and name.
    QString line = helperCall(QStringLiteral("spawn \"%PIDS%\" %1 %2").arg(label, copyPath(name)));
    for (const auto &child : children)
        line += QLatin1Char(' ') + child.first + QLatin1Char(' ') + copyPath(child.second);
    // With no input: handed the script's own, the started process takes it
    // away under wine, and the script's later read of its input returns at once.
    return line + QStringLiteral(" <nul");
}

QString TestSolver::detach(const QString &label, const QString &name)
{
    return helperCall(QStringLiteral("detach \"%PIDS%\" %1 %2 <nul").arg(label, copyPath(name)));
}

QString TestSolver::holdExportFile(const QString &label, const QString &name)
{
    // %1 is the batch file's first argument, quoted, here.
    return helperCall(QStringLiteral("holdfile \"%PIDS%\" ") + label + QLatin1Char(' ') + copyPath(name)
                      + QStringLiteral(" %1 <nul"));
}

QString TestSolver::orphan(const QString &label, const QString &name)
{
    return helperCall(QStringLiteral("orphan \"%PIDS%\" %1 %2 <nul").arg(label, copyPath(name)));
}

QString TestSolver::runFor(const QString &label, const QString &name, int ms)
{
    // Calls the copy itself rather than %HELPER%, passing -t, the duration in milliseconds, the
    // pids file and the label; cmd waits for it to end before the next step.
    return QStringLiteral("\"%BIN%%1\" -t %2 \"%PIDS%\" %3 <nul").arg(copyPath(name)).arg(ms).arg(label);
}

QString TestSolver::repeat(int count, const QStringList &steps)
{
    QString body = steps.join(QStringLiteral("\r\n"));
    body.replace(QLatin1String("{i}"), QLatin1String("%%i"));
    // Example: count 3 gives for /L %%i in (0,1,2), which runs the steps for i = 0, 1 and 2, and
    // {i} becomes the doubled %%i that a batch file needs; count 0 gives (0,1,-1) and runs
    // nothing.
    return QStringLiteral("for /L %%i in (0,1,%1) do (\r\n%2\r\n)").arg(count - 1).arg(body);
}

QString TestSolver::recordScript(const QString &label)
{
    return helperCall(QStringLiteral("recordparent \"%PIDS%\" ") + label);
}

QString TestSolver::waitForFile(const QString &name)
{
    return helperCall(QStringLiteral("waitfor \"%BIN%%1\"").arg(name));
}

QString TestSolver::waitForever()
{
    return helperCall(QStringLiteral("sleep 180000 <nul"));
}

QString TestSolver::readInput()
{
    // pause waits for a key, set /p for a line.
    return QStringLiteral("pause\r\nset /p line=\r\necho read returned");
}

QString TestSolver::touch(const QString &name)
{
    // Redirecting type nul creates an empty file, or empties one that already exists.
    return QStringLiteral("type nul > \"%BIN%%1\"").arg(name);
}

QString TestSolver::exitWith(int code)
{
    // exit /b ends only the batch script, giving run_aster.bat that exit code.
    return QStringLiteral("exit /b %1").arg(code);
}

QString TestSolver::scriptProcessName()
{
    // The batch file runs inside cmd.exe, so that is the name its process shows.
    return QStringLiteral("cmd.exe");
}

bool TestSolver::ready(const QMap<QString, QString> &labelNames) const
{
    // Example: {"w": "worker.exe"} is ready only once the pids file holds a line for w and that
    // pid's image is named exactly worker.exe; a missing label or another name returns false at
    // once.
    const QMap<QString, qint64> recorded = pids();
    for (auto it = labelNames.begin(); it != labelNames.end(); ++it) {
        if (!recorded.contains(it.key()) || processImageBaseName(recorded.value(it.key())) != it.value())
            return false;
    }
    return true;
}

bool TestSolver::isAlive(qint64 pid)
{
    HANDLE handle = OpenProcess(SYNCHRONIZE, FALSE, static_cast<DWORD>(pid));
    if (!handle)
        return false;
    // A zero timeout that expires means the process has not ended; a process that cannot be opened
    // counts as not alive.
    const bool running = WaitForSingleObject(handle, 0) == WAIT_TIMEOUT;
    CloseHandle(handle);
    return running;
}

QList<qint64> TestSolver::processes() const
{
    // The installation's programs, and the command interpreters that run its script.
    const QString prefix = QDir::toNativeSeparators(dir).toLower() + QLatin1Char('\\');
    QMap<DWORD, DWORD> parents;
    QMap<DWORD, QString> names;
    // The snapshot gives every process's parent and bare executable name; full image paths are
    // then queried one process at a time.
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE)
        return {};
    PROCESSENTRY32W entry;
    entry.dwSize = sizeof(entry);
    for (BOOL more = Process32FirstW(snapshot, &entry); more; more = Process32NextW(snapshot, &entry)) {
        parents.insert(entry.th32ProcessID, entry.th32ParentProcessID);
        names.insert(entry.th32ProcessID, QString::fromWCharArray(entry.szExeFile).toLower());
    }
    CloseHandle(snapshot);
    QList<qint64> found;
    for (auto it = parents.begin(); it != parents.end(); ++it) {
        HANDLE handle = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, it.key());
        if (!handle)
            continue;
        wchar_t buffer[MAX_PATH] = {};
        DWORD size = MAX_PATH;
        if (QueryFullProcessImageNameW(handle, 0, buffer, &size)
            && QString::fromWCharArray(buffer, static_cast<int>(size)).toLower().startsWith(prefix)) {
            if (!found.contains(it.key()))
                found << it.key();
            // The parent is added when it is cmd.exe, which catches the interpreter running
            // run_aster.bat even though cmd.exe lives outside the installation.
            if (names.value(it.value()) == QLatin1String("cmd.exe") && !found.contains(it.value()))
                found << it.value();
        }
        CloseHandle(handle);
    }
    return found;
}

QStringList TestSolver::running() const
{
    QStringList alive;
    // Each entry reads "<pid> <image name>", e.g. "4242 worker.exe".
    for (qint64 pid : processes()) {
        if (isAlive(pid))
            alive << QString::number(pid) + QLatin1Char(' ') + processImageBaseName(pid);
    }
    return alive;
}

void TestSolver::killLeftovers() const
{
    // In rounds, since a process may start another just before it is ended.
    for (int round = 0; round < 100; ++round) {
        bool any = false;
        for (qint64 pid : processes()) {
            HANDLE handle = OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, static_cast<DWORD>(pid));
            if (!handle)
                continue;
            // Only processes still running are terminated and counted; the rounds stop after the
            // first pass that ends none, or after 100 passes.
            if (WaitForSingleObject(handle, 0) == WAIT_TIMEOUT) {
                TerminateProcess(handle, 1);
                // Waits up to two seconds for the process to end, so the next snapshot does not
                // list it again.
                WaitForSingleObject(handle, 2000);
                any = true;
            }
            CloseHandle(handle);
        }
        if (!any)
            return;
    }
}

#else

void TestSolver::setScript(const QStringList &steps)
{
    // As on Windows, an old pids file would let an earlier run's labels satisfy ready().
    QFile::remove(pidFile());
    const QString bin = dir + QStringLiteral("/bin");
    // Each function appends "label pid" using $!, the pid of the background job it just started.
    // detach starts the job through setsid, holdfile feeds it the file given as $3 on its input,
    // and orphan starts it inside a subshell that exits at once. runfor alone waits for its job,
    // so the script blocks for the duration.
    const QString header = QStringLiteral(
        "#!/bin/sh\n"
        "BIN=%1\n"
        "PIDS=%2\n"
        "spawn() { \"$BIN/$2\" 120 & echo \"$1 $!\" >> \"$PIDS\"; }\n"
        "parent() { label=$1; name=$2; shift 2; \"$BIN/nest/$name\" \"$@\" & echo \"$label $!\" >> \"$PIDS\"; }\n"
        "detach() { setsid \"$BIN/$2\" 120 & echo \"$1 $!\" >> \"$PIDS\"; }\n"
        "holdfile() { \"$BIN/$2\" 120 < \"$3\" & echo \"$1 $!\" >> \"$PIDS\"; }\n"
        "orphan() { ( \"$BIN/$2\" 120 & echo \"$1 $!\" >> \"$PIDS\" ); }\n"
        "runfor() { \"$BIN/$2\" \"$3\" & echo \"$1 $!\" >> \"$PIDS\"; wait $!; }\n")
        .arg(shellQuoted(bin), shellQuoted(pidFile()));
    // Lines are joined with LF and written as UTF-8; writeScript sets the executable bits.
    writeScript(runScript(), (header + steps.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8());
}

QString TestSolver::printArguments()
{
    // Prints the argument count, the first argument in brackets, and the physical working
    // directory, one per line; e.g. argc=1, arg=[/tmp/x.export], cwd=/tmp.
    return QStringLiteral("printf 'argc=%s\\n' \"$#\"\n"
                          "printf 'arg=[%s]\\n' \"$1\"\n"
                          "printf 'cwd=%s\\n' \"$(pwd -P)\"");
}

QString TestSolver::printExportFile()
{
    return QStringLiteral("cat \"$1\"");
}

QString TestSolver::copyExportFile(const QString &name)
{
    // Copies the file named by the script's first argument into bin under the given name, where
    // waitForFile() and touch() also look.
    return QStringLiteral("cp \"$1\" \"$BIN/%1\"").arg(name);
}

QString TestSolver::print(const QByteArray &bytes)
{
    // printf turns the octal escapes of its format back into the exact bytes, with no newline
    // added.
    return QStringLiteral("printf '%1'").arg(octal(bytes));
}

QString TestSolver::printToStandardError(const QByteArray &bytes, int times)
{
    // Example: times 2 and bytes "x" write xx to standard error.
    return QStringLiteral("i=0; while [ $i -lt %1 ]; do printf '%2' >&2; i=$((i+1)); done")
        .arg(times)
        .arg(octal(bytes));
}

QString TestSolver::pause(int ms)
{
    // Builds decimal seconds for sleep: 1500 ms gives sleep 1.500 and 50 ms gives sleep 0.050,
    // with the remainder padded to three digits.
    return QStringLiteral("sleep %1.%2").arg(ms / 1000).arg(ms % 1000, 3, 10, QLatin1Char('0'));
}

QString TestSolver::spawn(const QString &label, const QString &name)
{
    return QStringLiteral("spawn %1 %2").arg(label, name);
}

QString TestSolver::parent(const QString &label, const QString &name, const Children &children)
{
    // Calls the header's parent function, which runs bin/nest/<name> with the child pairs as its
    // arguments.
    QString line = QStringLiteral("parent %1 %2").arg(label, name);
    for (const auto &child : children)
        line += QLatin1Char(' ') + child.first + QLatin1Char(' ') + child.second;
    return line;
}

QString TestSolver::detach(const QString &label, const QString &name)
{
    return QStringLiteral("detach %1 %2").arg(label, name);
}

QString TestSolver::holdExportFile(const QString &label, const QString &name)
{
    // "$1" stays literal in the script, so holdfile receives the script's first argument as its
    // $3.
    return QStringLiteral("holdfile %1 %2 \"$1\"").arg(label, name);
}

QString TestSolver::orphan(const QString &label, const QString &name)
{
    return QStringLiteral("orphan %1 %2").arg(label, name);
}

QString TestSolver::runFor(const QString &label, const QString &name, int ms)
{
    return QStringLiteral("runfor %1 %2 %3.%4").arg(label, name).arg(ms / 1000).arg(ms % 1000, 3, 10, QLatin1Char('0'));
}

QString TestSolver::repeat(int count, const QStringList &steps)
{
    QString body = steps.join(QLatin1Char('\n'));
    body.replace(QLatin1String("{i}"), QLatin1String("$i"));
    // Example: count 2 runs the body with i = 0 and then 1, with {i} replaced by $i; count 0 runs
    // nothing.
    return QStringLiteral("i=0\nwhile [ $i -lt %1 ]; do\n%2\ni=$((i+1))\ndone").arg(count).arg(body);
}

QString TestSolver::recordScript(const QString &label)
{
    // $$ is the shell's own pid, so the label names the process running run_aster.bat itself.
    return QStringLiteral("echo \"%1 $$\" >> \"$PIDS\"").arg(label);
}

QString TestSolver::waitForFile(const QString &name)
{
    // Polls every 20 ms with no time limit, so the script stays here until a file of that name
    // appears in bin.
    return QStringLiteral("while [ ! -e \"$BIN/%1\" ]; do sleep 0.02; done").arg(name);
}

QString TestSolver::waitForever()
{
    // A FIFO opened for reading and writing: never at end of file, never written.
    return QStringLiteral("read line <> \"$BIN/forever\"");
}

QString TestSolver::readInput()
{
    // Blocks until a line arrives on the script's input or the input closes, then prints "read
    // returned" so the test can see which happened.
    return QStringLiteral("read line\necho read returned");
}

QString TestSolver::touch(const QString &name)
{
    return QStringLiteral("touch \"$BIN/%1\"").arg(name);
}

QString TestSolver::exitWith(int code)
{
    return QStringLiteral("exit %1").arg(code);
}

QString TestSolver::scriptProcessName()
{
    // On Unix the script's own file name is what its process shows, not sh.
    return QStringLiteral("run_aster.bat");
}

bool TestSolver::ready(const QMap<QString, QString> &labelNames) const
{
    const QMap<QString, qint64> recorded = pids();
    for (auto it = labelNames.begin(); it != labelNames.end(); ++it) {
        if (!recorded.contains(it.key()))
            return false;
        // comm ends with a newline, hence trimmed; the expected name is compared in the local
        // 8-bit encoding.
        if (readProcFile(recorded.value(it.key()), "comm").trimmed() != it.value().toLocal8Bit())
            return false;
    }
    return true;
}

bool TestSolver::isAlive(qint64 pid)
{
    // The stat line reads "pid (comm) state ...". The state is taken after the last ')' because
    // comm may itself contain spaces or parentheses. Z and X, like a missing file, count as not
    // alive.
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
        // Non-numeric /proc entries fail toLongLong and are skipped, and pid 1 is always left out.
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
            // SIGKILL cannot be caught or ignored; processes that are already zombies or gone are
            // not counted as killed.
            if (isAlive(pid)) {
                ::kill(static_cast<pid_t>(pid), SIGKILL);
                any = true;
            }
        }
        if (!any)
            return;
        // Gives killed processes 20 ms to leave before the next scan.
        QThread::msleep(20);
    }
}

#endif

// Each line must be exactly "label pid" split on single spaces, and other lines are skipped. A
// label given twice keeps its last pid, and a missing file gives an empty map.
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

void TestSolver::removeDirectory()
{
    // Processes are killed first, so none is still running from the directory or writing into it
    // while it is removed.
    killLeftovers();
    QDir(dir).removeRecursively();
}
