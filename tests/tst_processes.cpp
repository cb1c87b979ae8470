#include "TestMain.h"

#include "CmdLine.h"
#include "Processes.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <unistd.h>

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
    QTemporaryDir dir;
    const QString link = dir.filePath("a) b (c");
    QVERIFY(QFile::link(QStandardPaths::findExecutable("sleep"), link));
    QProcess child;
    child.start(link, {"30"});
    QVERIFY(child.waitForStarted());
    const auto pid = static_cast<std::uint32_t>(child.processId());
    QTRY_COMPARE(QString::fromStdString(platform::processBaseName(pid)), QString("a) b (c"));

    const auto snapshot = platform::processSnapshot();
    const auto own = static_cast<std::uint32_t>(getpid());
    bool foundChild = false;
    bool foundSelf = false;
    for (const platform::ProcessEntry &entry : snapshot) {
        if (entry.pid == pid) {
            foundChild = true;
            QCOMPARE(entry.parentPid, own);
        }
        if (entry.pid == own) {
            foundSelf = true;
            QCOMPARE(entry.parentPid, static_cast<std::uint32_t>(getppid()));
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
    QProcess child;
    child.start(QStandardPaths::findExecutable("sleep"), {"30"});
    QVERIFY(child.waitForStarted());
    platform::terminateProcess(static_cast<std::uint32_t>(child.processId()));
    QVERIFY(child.waitForFinished(10000));
    QCOMPARE(child.exitStatus(), QProcess::CrashExit);
}

TARVIK_TEST_MAIN(TestProcesses)
#include "tst_processes.moc"
