#include "TestMain.h"

#include "CmdLine.h"
#include "Processes.h"
#include "TestSolver.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#ifdef Q_OS_WIN
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace {

// A program under the given name in dir that sleeps until it is ended, and its arguments.
QPair<QString, QStringList> sleeper(const QTemporaryDir &dir, const QString &name)
{
    const QString program = dir.filePath(name);
#ifdef Q_OS_WIN
    // A copy of the solver helper sleeps as a process of a run's tree.
    if (!QFile::copy(TestSolver::helperProgram(), program))
        return {};
    return {program, {QDir::toNativeSeparators(dir.filePath("pids")), "sleeper"}};
#else
    if (!QFile::link(QStandardPaths::findExecutable("sleep"), program))
        return {};
    return {program, {"30"}};
#endif
}

std::uint32_t ownPid()
{
#ifdef Q_OS_WIN
    return GetCurrentProcessId();
#else
    return static_cast<std::uint32_t>(getpid());
#endif
}

} // namespace

class TestProcesses : public QObject
{
    Q_OBJECT
private slots:
    void cmdQuotedArgument_data();
    void cmdQuotedArgument();
    void snapshotAndNameOfOddlyNamedChild();
    void nameOfMissingProcessIsEmpty();
    void terminateEndsProcess();
};

void TestProcesses::cmdQuotedArgument_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("accepted");

    QTest::newRow("plain") << "C:\\study\\ab12Cd.export" << true;
    QTest::newRow("blanks") << "C:\\my study\\ab12Cd.export" << true;
    // Plain characters once inside quotes.
    QTest::newRow("operators") << "C:\\a&b|c<d>e^f(g)h\\ab12Cd.export" << true;
    QTest::newRow("semicolon comma equals") << "C:\\a;b,c=d\\ab12Cd.export" << true;
    QTest::newRow("accented utf-8") << QString::fromUtf8("C:\\\xc3\xa9tude\\ab12Cd.export") << true;
    // Expanded or ending the command even inside quotes.
    QTest::newRow("percent") << "C:\\50%\\ab12Cd.export" << false;
    QTest::newRow("variable") << "C:\\%PATH%\\ab12Cd.export" << false;
    QTest::newRow("exclamation") << "C:\\!x!\\ab12Cd.export" << false;
    QTest::newRow("double quote") << "C:\\a\" & calc & \"\\ab12Cd.export" << false;
    QTest::newRow("line feed") << "C:\\a\n& calc\\ab12Cd.export" << false;
    QTest::newRow("carriage return") << "C:\\a\r\\ab12Cd.export" << false;
    QTest::newRow("empty") << "" << false;
}

void TestProcesses::cmdQuotedArgument()
{
    QFETCH(QString, path);
    QFETCH(bool, accepted);
    const auto quoted = platform::cmdQuotedArgument(path.toStdString());
    QCOMPARE(quoted.has_value(), accepted);
    if (accepted)
        QCOMPARE(QString::fromStdString(*quoted), "\"" + path + "\"");
}

void TestProcesses::snapshotAndNameOfOddlyNamedChild()
{
    // A name with blanks and parentheses must not shift the fields of /proc/<pid>/stat.
#ifdef Q_OS_WIN
    const QString name = "a) b (c.exe";
#else
    const QString name = "a) b (c";
#endif
    QTemporaryDir dir;
    const auto program = sleeper(dir, name);
    QVERIFY(!program.first.isEmpty());
    QProcess child;
    child.start(program.first, program.second);
    QVERIFY(child.waitForStarted());
    const auto pid = static_cast<std::uint32_t>(child.processId());
    QTRY_COMPARE(QString::fromStdString(platform::processBaseName(pid)), name);

    const auto snapshot = platform::processSnapshot();
    const auto own = ownPid();
    bool foundChild = false;
    bool foundSelf = false;
    for (const platform::ProcessEntry &entry : snapshot) {
        if (entry.pid == pid) {
            foundChild = true;
            QCOMPARE(entry.parentPid, own);
        }
        if (entry.pid == own) {
            foundSelf = true;
#ifndef Q_OS_WIN
            QCOMPARE(entry.parentPid, static_cast<std::uint32_t>(getppid()));
#endif
        }
    }
    QVERIFY(foundChild);
    QVERIFY(foundSelf);
    child.kill();
    child.waitForFinished();
}

void TestProcesses::nameOfMissingProcessIsEmpty()
{
    QVERIFY(platform::processBaseName(0).empty());
    QVERIFY(platform::processBaseName(0x7FFFFFF0u).empty());
}

void TestProcesses::terminateEndsProcess()
{
    QTemporaryDir dir;
    const auto program = sleeper(dir, "sleeper.exe");
    QVERIFY(!program.first.isEmpty());
    QProcess child;
    child.start(program.first, program.second);
    QVERIFY(child.waitForStarted());
    platform::terminateProcess(static_cast<std::uint32_t>(child.processId()));
    QVERIFY(child.waitForFinished(10000));
#ifdef Q_OS_WIN
    // Ended as by a normal exit with status 0, which the run panel then shows as an end.
    QCOMPARE(child.exitStatus(), QProcess::NormalExit);
    QCOMPARE(child.exitCode(), 0);
#else
    QCOMPARE(child.exitStatus(), QProcess::CrashExit);
#endif
}

TARVIK_TEST_MAIN(TestProcesses)
#include "tst_processes.moc"
