#include "TestMain.h"

#include "CmdLine.h"
#include "ProcessTree.h"
#include "Processes.h"
#include "RunProcess.h"
#include "TestSolver.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#ifdef Q_OS_WIN
#include <windows.h>
#else
#include <signal.h>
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

// "pid<parent@time" entries separated by blanks: one snapshot.
std::vector<platform::ProcessEntry> parseSnapshot(const QString &text)
{
    std::vector<platform::ProcessEntry> entries;
    for (const QString &item : text.split(' ', Qt::SkipEmptyParts)) {
        const int less = item.indexOf('<');
        const int at = item.indexOf('@');
        platform::ProcessEntry entry;
        entry.pid = item.left(less).toUInt();
        entry.parentPid = item.mid(less + 1, at - less - 1).toUInt();
        entry.creationTime = item.mid(at + 1).toULongLong();
        entries.push_back(entry);
    }
    return entries;
}

QString pidText(const platform::PidList &pids)
{
    QStringList texts;
    for (const std::uint32_t pid : pids)
        texts << QString::number(pid);
    return texts.join(' ');
}

QString pidText(const platform::ProcessList &processes)
{
    platform::PidList pids;
    for (const platform::ProcessEntry &entry : processes)
        pids.push_back(entry.pid);
    return pidText(pids);
}

// The process as this system's snapshot shows it; no pid when it is not there.
platform::ProcessEntry snapshotEntry(std::uint32_t pid)
{
    for (const platform::ProcessEntry &entry : platform::processSnapshot()) {
        if (entry.pid == pid)
            return entry;
    }
    return {};
}

// The entry a walk would hold for the process, told how the process found
// then compares with the one running under its pid now.
platform::ProcessEntry foundEntry(std::uint32_t pid, const QString &found)
{
    platform::ProcessEntry entry = snapshotEntry(pid);
    if (found == "pid taken over since") // what was found was older
        entry.creationTime -= 1;
    else if (found == "creation time unknown")
        entry.creationTime = 0;
    return entry;
}

#ifndef Q_OS_WIN
char procState(qint64 pid)
{
    QFile file(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!file.open(QIODevice::ReadOnly))
        return '-';
    const QByteArray stat = file.readAll();
    return stat.mid(stat.lastIndexOf(')') + 1).trimmed().at(0);
}
#endif

} // namespace

class TestProcesses : public QObject
{
    Q_OBJECT
private slots:
    void cmdQuotedArgument_data();
    void cmdQuotedArgument();
    void snapshotAndNameOfOddlyNamedChild();
    void nameOfMissingProcessIsEmpty();
    void terminateEndsOnlyTheProcessFound_data();
    void terminateEndsOnlyTheProcessFound();
    void treeSelections_data();
    void treeSelections();
    void walkHoldsEachLevelBeforeSeekingItsChildren();
    void wideLevelTakesOneSnapshot();
    void holdStopsOnlyTheProcessFound_data();
    void holdStopsOnlyTheProcessFound();
    void signalsReachTheProcessFoundWhenPidFdCallsAreRefused_data();
    void signalsReachTheProcessFoundWhenPidFdCallsAreRefused();
    void runProcessEndsWholeRun();
    void killHoldsTheGroupAtOnceAndEndsWhatLeftItOneByOne();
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
    // Creation times tell a child from a process that names a reused pid.
    std::uint64_t childTime = 0;
    std::uint64_t ownTime = 0;
    for (const platform::ProcessEntry &entry : snapshot) {
        if (entry.pid == pid)
            childTime = entry.creationTime;
        if (entry.pid == own)
            ownTime = entry.creationTime;
    }
    QVERIFY(ownTime != 0);
    QVERIFY(childTime >= ownTime);
    QVERIFY(pidText(platform::childPids({own})).split(' ').contains(QString::number(pid)));
    child.kill();
    child.waitForFinished();
}

void TestProcesses::nameOfMissingProcessIsEmpty()
{
    QVERIFY(platform::processBaseName(0).empty());
    QVERIFY(platform::processBaseName(0x7FFFFFF0u).empty());
}

void TestProcesses::terminateEndsOnlyTheProcessFound_data()
{
    QTest::addColumn<QString>("found");
    QTest::addColumn<bool>("ended");

    QTest::newRow("the process found") << "as running" << true;
    // The process found has ended, and this one took its pid over.
    QTest::newRow("pid taken over since") << "pid taken over since" << false;
    QTest::newRow("creation time unknown") << "creation time unknown" << false;
}

void TestProcesses::terminateEndsOnlyTheProcessFound()
{
    QFETCH(QString, found);
    QFETCH(bool, ended);
    QTemporaryDir dir;
    const auto program = sleeper(dir, "sleeper.exe");
    QVERIFY(!program.first.isEmpty());
    QProcess child;
    child.start(program.first, program.second);
    QVERIFY(child.waitForStarted());
    const auto pid = static_cast<std::uint32_t>(child.processId());
    const platform::ProcessEntry entry = foundEntry(pid, found);
    QCOMPARE(entry.pid, pid);

    platform::terminateProcess(entry);
    if (!ended) {
        QVERIFY(!child.waitForFinished(500));
        child.kill();
        QVERIFY(child.waitForFinished(10000));
        return;
    }
    QVERIFY(child.waitForFinished(10000));
#ifdef Q_OS_WIN
    // Ended as by a normal exit with status 0, which the run panel then shows as an end.
    QCOMPARE(child.exitStatus(), QProcess::NormalExit);
    QCOMPARE(child.exitCode(), 0);
#else
    QCOMPARE(child.exitStatus(), QProcess::CrashExit);
#endif
}

void TestProcesses::treeSelections_data()
{
    // Root 10 throughout. Snapshots, one per level whose children are sought
    // (the last one repeats), are separated by '|'; names are "pid=name"
    // separated by ';', and a pid without a name has none that can be read.
    QTest::addColumn<QString>("snapshots");
    QTest::addColumn<QString>("names");
    QTest::addColumn<QString>("kill");
    QTest::addColumn<QString>("abort");

    QTest::newRow("no children") << "10<1@100 11<1@100" << "" << "10" << "";
    // A 20 and B 21; C 30 child of A, D 31 and E 32 children of B, D before E in
    // the snapshot: children follow their parents' order, then the snapshot's.
    QTest::newRow("levels R, AB, CDE")
        << "10<1@100 31<21@102 20<10@101 32<21@103 21<10@101 30<20@102" << "" << "30 31 32 20 21 10" << "";
    QTest::newRow("two python and two tee")
        << "10<1@100 20<10@101 21<10@101 22<10@101 23<10@101"
        << "20=python.exe;21=tee.exe;22=python.exe;23=tee.exe" << "20 21 22 23 10" << "20 22";
    QTest::newRow("deepest python alone, python and tee above")
        << "10<1@100 20<10@101 21<10@101 30<20@102" << "20=python.exe;21=tee.exe;30=python.exe"
        << "30 20 21 10" << "20";
    QTest::newRow("tee without python") << "10<1@100 20<10@101" << "20=tee.exe" << "20 10" << "";
    QTest::newRow("other letter case") << "10<1@100 20<10@101 21<10@101" << "20=Python.exe;21=tee.exe"
                                       << "20 21 10" << "";
    QTest::newRow("blanks around names") << "10<1@100 20<10@101 21<10@101" << "20= python.exe\t;21=tee.exe "
                                         << "20 21 10" << "20";
    QTest::newRow("tee whose name cannot be read") << "10<1@100 20<10@101 21<10@101" << "20=python.exe"
                                                   << "20 21 10" << "";
    QTest::newRow("root only, as a python with a tee nowhere") << "10<1@100" << "10=python.exe" << "10" << "";
    QTest::newRow("root missing from the snapshot") << "20<10@101" << "20=python.exe" << "10" << "";

    // A parent id outlives its process, and the pid may be taken again.
    QTest::newRow("older process naming a tree member")
        << "10<1@100 20<10@101 15<20@50 16<10@99" << "15=python.exe;16=python.exe" << "20 10" << "";
    QTest::newRow("child started in the parent's clock tick") << "10<1@100 20<10@100" << "" << "20 10" << "";
    QTest::newRow("creation time unknown") << "10<1@100 20<10@0" << "" << "10" << "";
    QTest::newRow("parent ended between snapshots")
        << "10<1@100 20<10@101 21<10@101 | 10<1@100 21<10@101 30<20@102" << "" << "30 20 21 10" << "";
    QTest::newRow("parent ended and its pid taken over")
        << "10<1@100 20<10@101 | 10<1@100 20<5@200 30<20@150 31<20@250" << "" << "30 20 10" << "";
    QTest::newRow("parent ids in a loop") << "10<20@100 20<10@100" << "" << "20 10" << "";
}

void TestProcesses::treeSelections()
{
    QFETCH(QString, snapshots);
    QFETCH(QString, names);
    QFETCH(QString, kill);
    QFETCH(QString, abort);
    std::vector<std::vector<platform::ProcessEntry>> parsed;
    for (const QString &snapshot : snapshots.split('|'))
        parsed.push_back(parseSnapshot(snapshot));
    std::map<std::uint32_t, std::string> nameOf;
    for (const QString &item : names.split(';', Qt::SkipEmptyParts))
        nameOf[item.section('=', 0, 0).toUInt()] = item.section('=', 1).toStdString();

    std::size_t taken = 0;
    const platform::SnapshotSource source = [&](const platform::PidList &) {
        return parsed[std::min(taken++, parsed.size() - 1)];
    };
    const platform::ProcessLevels levels = platform::processTreeLevels(10, source);
    QCOMPARE(pidText(platform::killSelection(levels)), kill);
    const platform::NameSource name = [&](std::uint32_t pid) {
        const auto it = nameOf.find(pid);
        return it == nameOf.end() ? std::string() : it->second;
    };
    QCOMPARE(pidText(platform::abortSelection(levels, name, "python.exe", "tee.exe")), abort);
}

void TestProcesses::walkHoldsEachLevelBeforeSeekingItsChildren()
{
    // Nothing may start a child between the moment its parent is found and the
    // moment its children are listed. The root is held once a snapshot has
    // given its creation time, and the children of a level come from one
    // snapshot, taken for that level's pids.
    const auto snapshot = parseSnapshot("10<1@100 20<10@101 21<10@101 30<21@102");
    QStringList events;
    const platform::SnapshotSource source = [&](const platform::PidList &parents) {
        events << "snapshot " + pidText(parents);
        return snapshot;
    };
    const platform::LevelHold hold = [&](const platform::ProcessList &level) {
        QStringList held;
        for (const platform::ProcessEntry &entry : level)
            held << QString("%1@%2").arg(entry.pid).arg(entry.creationTime);
        events << "hold " + held.join(' ');
    };
    platform::processTreeLevels(10, source, hold);
    QCOMPARE(events, (QStringList{"snapshot 10", "hold 10@100", "snapshot 10", "hold 20@101 21@101",
                                  "snapshot 20 21", "hold 30@102", "snapshot 30"}));
}

void TestProcesses::wideLevelTakesOneSnapshot()
{
    // A run of 1000 processes below 10, each with a child: three levels, three
    // snapshots, however many processes a level holds.
    QString text = "10<1@100";
    for (int i = 0; i < 1000; ++i)
        text += QString(" %1<10@101 %2<%1@102").arg(1000 + i).arg(5000 + i);
    const auto snapshot = parseSnapshot(text);
    int taken = 0;
    const platform::SnapshotSource source = [&](const platform::PidList &) {
        ++taken;
        return snapshot;
    };
    const platform::ProcessLevels levels = platform::processTreeLevels(10, source);
    QCOMPARE(levels.size(), std::size_t(3));
    QCOMPARE(taken, 3);
    const platform::ProcessList kill = platform::killSelection(levels);
    QCOMPARE(kill.size(), std::size_t(2001));
    QCOMPARE(kill.front().pid, 5000u);
    QCOMPARE(kill.back().pid, 10u);
}

void TestProcesses::holdStopsOnlyTheProcessFound_data()
{
    QTest::addColumn<QString>("found");
    QTest::addColumn<bool>("stopped");

    QTest::newRow("the process found") << "as running" << true;
    QTest::newRow("pid taken over since") << "pid taken over since" << false;
    QTest::newRow("creation time unknown") << "creation time unknown" << false;
}

void TestProcesses::holdStopsOnlyTheProcessFound()
{
#ifdef Q_OS_WIN
    QSKIP("Windows has no stop signal; there the run's job holds what a process starts (runProcessEndsWholeRun)");
#else
    QFETCH(QString, found);
    QFETCH(bool, stopped);
    QProcess child;
    child.start(QStandardPaths::findExecutable("sleep"), {"30"});
    QVERIFY(child.waitForStarted());
    const auto pid = static_cast<std::uint32_t>(child.processId());
    QTRY_COMPARE(procState(pid), 'S');
    platform::holdProcesses({foundEntry(pid, found)});
    if (!stopped)
        QTest::qWait(200);
    QCOMPARE(procState(pid), stopped ? 'T' : 'S');
    child.kill();
    QVERIFY(child.waitForFinished(10000));
#endif
}

void TestProcesses::signalsReachTheProcessFoundWhenPidFdCallsAreRefused_data()
{
    // A container's seccomp profile may refuse either pidfd call with either
    // error; a signal then still goes, after the same creation time check.
    QTest::addColumn<QString>("call");
    QTest::addColumn<QString>("error");
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("found");
    QTest::addColumn<bool>("reached");

    QTest::newRow("send refused with EPERM, terminate")
        << "pidfd_send_signal" << "EPERM" << "terminate" << "as running" << true;
    QTest::newRow("send refused with ENOSYS, terminate")
        << "pidfd_send_signal" << "ENOSYS" << "terminate" << "as running" << true;
    QTest::newRow("send refused with EPERM, hold") << "pidfd_send_signal" << "EPERM" << "hold" << "as running" << true;
    QTest::newRow("send refused, pid taken over since")
        << "pidfd_send_signal" << "EPERM" << "terminate" << "pid taken over since" << false;
    QTest::newRow("open refused with EPERM, terminate")
        << "pidfd_open" << "EPERM" << "terminate" << "as running" << true;
    QTest::newRow("open refused, pid taken over since")
        << "pidfd_open" << "EPERM" << "terminate" << "pid taken over since" << false;
}

void TestProcesses::signalsReachTheProcessFoundWhenPidFdCallsAreRefused()
{
#ifdef Q_OS_WIN
    QSKIP("Windows has no pidfds");
#else
    QFETCH(QString, call);
    QFETCH(QString, error);
    QFETCH(QString, action);
    QFETCH(QString, found);
    QFETCH(bool, reached);
    QProcess child;
    child.start(QStandardPaths::findExecutable("sleep"), {"30"});
    QVERIFY(child.waitForStarted());
    const auto pid = static_cast<std::uint32_t>(child.processId());
    QTRY_COMPARE(procState(pid), 'S');
    const platform::ProcessEntry entry = foundEntry(pid, found);
    QCOMPARE(entry.pid, pid);

    // The sandbox is set up in a process of its own, which then signals ours.
    QProcess helper;
    helper.start(TARVIK_REFUSED_PIDFD_HELPER,
                 {call, error, action, QString::number(entry.pid), QString::number(entry.creationTime)});
    QVERIFY(helper.waitForFinished(10000));
    if (helper.exitCode() == 3) {
        child.kill();
        child.waitForFinished(10000);
        QSKIP("no seccomp filter can be set up here");
    }
    QCOMPARE(helper.exitCode(), 0);

    if (action == "hold") {
        QCOMPARE(procState(pid), reached ? 'T' : 'S');
    } else if (reached) {
        QVERIFY(child.waitForFinished(10000));
        QCOMPARE(child.exitStatus(), QProcess::CrashExit);
        return;
    } else {
        QVERIFY(!child.waitForFinished(500));
    }
    child.kill();
    QVERIFY(child.waitForFinished(10000));
#endif
}

void TestProcesses::runProcessEndsWholeRun()
{
    // The script leaves a grandchild whose parent has ended, and waits.
    QTemporaryDir dir;
    TestSolver solver(dir.path() + "/solver/1.0");
    solver.setScript({TestSolver::orphan("O", "worker.exe"), TestSolver::waitForever()});
    RunProcess run;
    run.start(solver.runScript(), QStringList());
    QVERIFY(run.waitForStarted());
    run.enterContainment();
    QTRY_VERIFY_WITH_TIMEOUT(solver.ready({{"O", "worker.exe"}}), 30000);
    const qint64 grandchild = solver.pids().value("O");
#ifndef Q_OS_WIN
    // The run leads a group of its own, which the grandchild is in and we are not.
    const auto runPid = static_cast<pid_t>(run.processId());
    QCOMPARE(getpgid(runPid), runPid);
    QCOMPARE(getpgid(static_cast<pid_t>(grandchild)), runPid);
    QVERIFY(getpgid(0) != runPid);
#endif

    run.killContained();
    QVERIFY(run.waitForFinished(10000));
    QTRY_VERIFY(!TestSolver::isAlive(grandchild));
    // Once ended, the containment is let go: a group id may come to name another.
    run.killContained();
}

// Kill stops the whole run with one signal to its group, and signals one by
// one only what left the group; the group's one signal ends the rest.
void TestProcesses::killHoldsTheGroupAtOnceAndEndsWhatLeftItOneByOne()
{
#ifdef Q_OS_WIN
    QSKIP("Windows has no process groups; there the run's job ends what the walk does not (runProcessEndsWholeRun)");
#else
    QTemporaryDir dir;
    TestSolver solver(dir.path() + "/solver/1.0");
    solver.setScript({TestSolver::recordScript("S"), TestSolver::spawn("A", "worker.exe"),
                      TestSolver::detach("B", "worker.exe"), TestSolver::waitForever()});
    RunProcess run;
    run.start(solver.runScript(), QStringList());
    QVERIFY(run.waitForStarted());
    run.enterContainment();
    QTRY_VERIFY_WITH_TIMEOUT(solver.ready({{"S", TestSolver::scriptProcessName()}, {"A", "worker.exe"},
                                           {"B", "worker.exe"}}),
                             30000);
    const QMap<QString, qint64> pids = solver.pids();
    const auto entry = [&pids](const QString &label) {
        return snapshotEntry(static_cast<std::uint32_t>(pids.value(label)));
    };
    const platform::ProcessList selection = {entry("B"), entry("A"), entry("S")};

    run.holdContained();
    QTRY_COMPARE(procState(pids.value("A")), 'T');
    QTRY_COMPARE(procState(pids.value("S")), 'T');
    QCOMPARE(procState(pids.value("B")), 'S'); // in a session of its own: not reached
    // The walk holds each level it finds: what the group signal left running stops now.
    platform::holdProcesses(selection);
    QCOMPARE(pidText(run.endedOneByOne(selection)), pidText(platform::ProcessList{entry("B")}));
    QCOMPARE(procState(pids.value("B")), 'T');

    run.killContained();
    QVERIFY(run.waitForFinished(10000));
    QTRY_VERIFY(!TestSolver::isAlive(pids.value("A")));
    QVERIFY(TestSolver::isAlive(pids.value("B")));
    platform::terminateProcess(entry("B"));
    QTRY_VERIFY(!TestSolver::isAlive(pids.value("B")));
#endif
}

TARVIK_TEST_MAIN(TestProcesses)
#include "tst_processes.moc"
