/*
 * Drives the run panel and the main window's run request against a scripted solver. The checks
 * cover buttons, tool tips, output decoding, the Abort and Kill questions, which processes each
 * one ends, and the removal of the temporary export file. Each test row gets a fresh work
 * directory and modal answerer from init, then calls makePanel or makeWindow; startRun scripts the
 * solver, writes a small export file and waits until the named processes are up. Answers to modal
 * boxes are queued on the answerer before the click that opens them, in the order the boxes
 * appear. cleanup ends what is left, destroys the widgets before the directories and fails the row
 * if the answerer recorded a failure.
 */
#include "TestMain.h"

#include "ExportFile.h"
#include "ExportFileLayout.h"
#include "FilesLayout.h"
#include "FilesTableWidget.h"
#include "MainWindow.h"
#include "MessageTextEdit.h"
#include "ModalAnswerer.h"
#include "ParametersLayout.h"
#include "RunLayout.h"
#include "TestSolver.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QMenuBar>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTextCodec>

#include <memory>

using Names = QMap<QString, QString>;
using S = TestSolver;

namespace {

// Milliseconds. It is the usual wait for a run to end or for nothing of it to be left, and it is
// doubled where the run's processes must first start.
constexpr int runTimeout = 15000;

// A file's whole text; a marker when it cannot be read.
QString fileText(const QString &path)
{
    QFile file(path);
    // Decoded as UTF-8; the comparisons below only set two files from the same kind of writer side
    // by side, or check a leading "P ".
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString("<missing>");
}

// True only when the file opened and every byte was written. WriteOnly truncates an existing file,
// and an empty content makes a marker file such as the script's "go".
bool writeFile(const QString &path, const QByteArray &content)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
}

// Rebuilds the path as the panel shows it. The text is encoded with the local 8-bit codec and its
// bytes are read back as code page 1252, so non-ASCII characters compare the way the panel decodes
// them.
QString asSolverPrintsIt(const QString &text)
{
    return QTextCodec::codecForName("cp1252")->toUnicode(text.toLocal8Bit());
}

// Files of a directory named as the run's temporary export files are.
QStringList temporaryExportFiles(const QString &dir)
{
    // Six ASCII letters or digits followed by .export, as in Ab12Cd.export. The expression is
    // static so it is built once, and only plain files are listed, so a directory with such a name
    // is not counted.
    static const QRegularExpression pattern("^[A-Za-z0-9]{6}\\.export$");
    return QDir(dir).entryList(QDir::Files).filter(pattern);
}

} // namespace

// Qt Test case. Each private slot is a test. A slot ending in _data supplies the rows of the slot
// with the same name minus the suffix, and init and cleanup run around every row.
class TestRun : public QObject
{
    Q_OBJECT
private slots:
    // Runs before every row, so queued answers, recorded boxes and files never carry over from one
    // row to the next.
    void init();
    void cleanup();

    void idlePanelAndToolTips();
    void runGetsOneArgumentInProgramDirectoryAndCleansUp();
    void outputIsDecodedAsWrittenWithoutStandardError();
    void standardErrorIsNotKept();
    void scriptThatCannotStart_data();
    void scriptThatCannotStart();
    void answersThatChangeNothing_data();
    void answersThatChangeNothing();
    void abortSelection_data();
    void abortSelection();
    void killEndsWholeTreeDeepestFirst();
    void killEndsEverythingTheRunStarted_data();
    void killEndsEverythingTheRunStarted();
    void abortThenKillWithGrandchild();
    void runEndingWhileAbortBoxIsOpen();
    void whatTheScriptLeavesEndsWithIt();
    void killRunEndsTreeAndRemovesFile();
    void runThatReadsItsInputGetsEndOfFile();

    void runRequestNeedsSavedStudy();
    void runRequestWritesTemporaryStudyBesideIt();
    void runRequestRefused_data();
    void runRequestRefused();
    void runThatCannotStartSaysSo_data();
    void runThatCannotStartSaysSo();
    void closingWindowDuringRun_data();
    void closingWindowDuringRun();
    void abortFindingNothingSaysSo_data();
    void abortFindingNothingSaysSo();
    void temporaryExportFileGoesThoughHeld_data();
    void temporaryExportFileGoesThoughHeld();
    void closingWindowDuringRunThatDoesNotEnd();

private:
    // A run panel alone, with a solver in a temporary directory.
    void makePanel();
    // The main window, with a solver laid beside the test program for the version scan.
    void makeWindow(bool withSolver = true);
    // Yes to Kill's question; true once the run is over and nothing of it runs.
    bool killAndWait();
    // Nothing of the solver still runs; lists what does otherwise.
    void checkNothingLeft();
    // Everything the panel has shown, as plain text. run must already be set by makePanel or
    // makeWindow.
    QString output() const { return run->messageTextEdit->toPlainText(); }
    // Starts a run on a small export file (runExport) in the work directory;
    // true once the named processes run.
    bool startRun(const QStringList &steps, const Names &names = Names());
    // No run: Run enabled, Abort and Kill disabled.
    void checkIdle();
    // A run: Run disabled and Kill enabled. Abort must match abortEnabled, because Abort disables
    // itself once it has ended something.
    void checkRunning(bool abortEnabled = true);

    // Created per row in init. The solver of makePanel lives inside it, and cleanup drops it last.
    std::unique_ptr<QTemporaryDir> work;
    // Set by makePanel, or by makeWindow(true); it stays null in the no-version row, which is why
    // cleanup and runThatCannotStartSaysSo test it.
    std::unique_ptr<TestSolver> solver;
    // Owns the RunLayout of makePanel through its layout; run points into it.
    std::unique_ptr<QWidget> host;
    std::unique_ptr<MainWindow> window;
    std::unique_ptr<ModalAnswerer> answerer;
    // Not owned: it belongs to host or window. It is set to null when they go, so nothing reaches
    // a destroyed layout.
    RunLayout *run = nullptr;
    // Native path of the export file written by startRun. Tests check that it is gone once the run
    // ends.
    QString runExport;
};

void TestRun::init()
{
    work = std::make_unique<QTemporaryDir>();
    QVERIFY(work->isValid());
    answerer = std::make_unique<ModalAnswerer>();
}

void TestRun::cleanup()
{
    // Ends what the solver recorded before the panel's own kill, so no process of the row outlives
    // it.
    if (solver)
        solver->killLeftovers();
    // On Windows a script without children is not among the leftovers found.
    if (run && run->isRunning())
        run->killRun();
    // Collected now but checked last, because a failing QVERIFY returns from cleanup and would
    // skip the teardown below.
    const QString failures = answerer->failures();
    // The window and host own run, so both are destroyed before run is cleared and before any
    // directory is removed.
    window.reset();
    host.reset();
    run = nullptr;
    // Only the solver that makeWindow lays out beside the program needs removing by hand. One
    // inside the work directory goes with it.
    if (solver && !solver->versionDir().startsWith(work->path()))
        solver->removeDirectory();
    solver.reset();
    answerer.reset();
    work.reset();
    QVERIFY2(failures.isEmpty(), qPrintable(failures));
}

void TestRun::makePanel()
{
    // The version directory sits inside the work directory, so removing work removes it too.
    solver = std::make_unique<TestSolver>(work->path() + "/solver/14.6");
    host = std::make_unique<QWidget>();
    // Owned by host once it is set as host's layout.
    run = new RunLayout();
    host->setLayout(run);
    host->show();
    // Waits until the widget is on screen so the mouse clicks below reach the buttons and the
    // modal boxes have a shown owner.
    QVERIFY(QTest::qWaitForWindowExposed(host.get()));
}

void TestRun::makeWindow(bool withSolver)
{
    // One level above the program directory, where the window's version scan looks. Being outside
    // work, it is removed by cleanup on its own.
    if (withSolver)
        solver = std::make_unique<TestSolver>(QCoreApplication::applicationDirPath() + "/../14.6");
    window = std::make_unique<MainWindow>();
    run = window->getRunLayout();
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    // The run script comes from that scan: it is empty exactly when no solver was laid out.
    QCOMPARE(window->getParametersLayout()->getRunScript().empty(), !withSolver);
}

bool TestRun::killAndWait()
{
    // Queued before the click, because the click opens the modal question and the handler must be
    // waiting when it appears.
    answerer->expect(ModalAnswerer::click(QMessageBox::Yes));
    QTest::mouseClick(run->killButton, Qt::LeftButton);
    // False when the run is still going after runTimeout.
    return QTest::qWaitFor([this] { return !run->isRunning(); }, runTimeout);
}

void TestRun::checkNothingLeft()
{
    // Retries until runTimeout. On failure the message lists what the solver still reports as
    // running.
    QTRY_VERIFY2_WITH_TIMEOUT(solver->running().isEmpty(), qPrintable(solver->running().join(", ")),
                              runTimeout);
}

bool TestRun::startRun(const QStringList &steps, const Names &names)
{
    // The steps are handed over before the run starts, so the script performs them from its start.
    solver->setScript(steps);
    // Named like the run's temporary export files. Tests expect the run to remove it when it ends.
    runExport = QDir::toNativeSeparators(work->path() + "/Ab12Cd.export");
    // Returning false lets QVERIFY(startRun(...)) fail the row.
    if (!writeFile(runExport, "P actions make_etude\n"))
        return false;
    run->setRunScript(solver->runScript().toStdString());
    run->start(runExport);
    // How the run ended, should it end before it is ready.
    QString ending = "not ended";
    QMetaObject::Connection watch;
    // The panel's QProcess, if start created one, is watched so that a run ending before it is
    // ready can report its exit code, status and error.
    if (auto *process = run->findChild<QProcess *>()) {
        // Replaced by the finished handler. If the process never finishes, this keeps the error it
        // had right after start.
        ending = "not ended, error " + QString::number(process->error());
        // The lambda holds ending by reference, so it must be disconnected before this function
        // returns.
        watch = connect(process, QOverload<int, QProcess::ExitStatus>::of(&QProcess::finished), this,
                [&ending, process](int code, QProcess::ExitStatus status) {
                    ending = QString("exit code %1, status %2, error %3").arg(code).arg(status).arg(process->error());
                });
    }
    // Generous: under wine every process start is slow on a loaded machine.
    const bool ready = QTest::qWaitFor([&] { return solver->ready(names); }, 2 * runTimeout);
    // Needed before returning, since the handler writes to the local ending. When no process was
    // found the connection is invalid and this does nothing.
    disconnect(watch);
    if (ready)
        return true;
    // On failure, lists each recorded label with its pid and the name the panel finds for that
    // pid, to tell a process that never started from one that already ended.
    QStringList recorded;
    const QMap<QString, qint64> pids = solver->pids();
    for (auto it = pids.begin(); it != pids.end(); ++it)
        recorded << it.key() + "=" + QString::number(it.value()) + " "
                        + RunLayout::getProcessName(QString::number(it.value()));
    // %d of the bool prints 1 or 0.
    qWarning("run not ready: running %d (%s), recorded [%s], output [%s]", run->isRunning(), qPrintable(ending),
             qPrintable(recorded.join(", ")), qPrintable(output()));
    return false;
}

void TestRun::checkIdle()
{
    QVERIFY(!run->isRunning());
    QVERIFY(run->runButton->isEnabled());
    QVERIFY(!run->abortButton->isEnabled());
    QVERIFY(!run->killButton->isEnabled());
}

void TestRun::checkRunning(bool abortEnabled)
{
    QVERIFY(run->isRunning());
    QVERIFY(!run->runButton->isEnabled());
    QCOMPARE(run->abortButton->isEnabled(), abortEnabled);
    QVERIFY(run->killButton->isEnabled());
}

// ---------------------------------------------------------------------------
// The run panel.

void TestRun::idlePanelAndToolTips()
{
    makePanel();
    checkIdle();
    QCOMPARE(run->runButton->text(), QString("Run"));
    QCOMPARE(run->abortButton->text(), QString("Abort"));
    QCOMPARE(run->killButton->text(), QString("Kill"));
    // No script yet: the second line starts with a blank.
    QCOMPARE(run->abortButton->toolTip(),
             QString("Terminates python.exe processes smoothly,\n should clean temporary scratch files."));
    QCOMPARE(run->killButton->toolTip(),
             QString("Force to kill all processes (to be used if 'Abort' hangs),\n will not clean "
                     "temporary scratch files"));

    // Once a script is set, its path takes the leading blank's place on each tool tip's second
    // line.
    run->setRunScript("C:\\Code_Aster\\14.6\\bin\\run_aster.bat");
    QCOMPARE(run->abortButton->toolTip(),
             QString("Terminates python.exe processes smoothly,\nC:\\Code_Aster\\14.6\\bin\\run_aster.bat "
                     "should clean temporary scratch files."));
    QCOMPARE(run->killButton->toolTip(),
             QString("Force to kill all processes (to be used if 'Abort' hangs),\nC:\\Code_Aster\\14.6\\bin\\"
                     "run_aster.bat will not clean temporary scratch files"));
    // No run: neither tree walk, the Abort one or the Kill one, finds a process.
    QVERIFY(run->getProcessTreePids(true).empty());
    QVERIFY(run->getProcessTreePids(false).empty());
}

void TestRun::runGetsOneArgumentInProgramDirectoryAndCleansUp()
{
    makePanel();
    // The script prints its arguments and the export file it received, then exits with 3. A
    // nonzero exit code still has to leave the panel idle.
    solver->setScript({S::printArguments(), S::printExportFile(), S::exitWith(3)});
    // The blank in the directory name checks that the path reaches the script as a single
    // argument.
    QVERIFY(QDir().mkpath(work->path() + "/my study"));
    const QString path = QDir::toNativeSeparators(work->path() + "/my study/xY3zQ9.export");
    QVERIFY(writeFile(path, "P time_limit 900\nF comm /data/a b.comm D 1\n"));
    run->setRunScript(solver->runScript().toStdString());
    run->start(path);
    // Right after start, before any output, the panel is already in its running state.
    checkRunning();

    QTRY_VERIFY_WITH_TIMEOUT(!run->isRunning(), runTimeout);
    checkIdle();
    // The run removes its export file once the script has ended, after the script has printed it.
    QVERIFY(!QFile::exists(path));
    // The run's working directory is the program directory, compared in canonical, native form.
    const QString programDir = QDir(QCoreApplication::applicationDirPath()).canonicalPath();
    // Expected: argc=1, the path in brackets, the working directory, then the two lines of the
    // export file verbatim.
    QTRY_COMPARE(output(), "argc=1\narg=[" + path + "]\ncwd=" + QDir::toNativeSeparators(programDir)
                               + "\nP time_limit 900\nF comm /data/a b.comm D 1\n");
}

void TestRun::outputIsDecodedAsWrittenWithoutStandardError()
{
    makePanel();
    // 0xE9 and 0x80 are "é" and "€" in code page 1252; the second line comes in two pieces.
    QVERIFY(startRun({S::print("caf\xe9 \x80\n"), S::printToStandardError("to standard error\n"),
                      S::print("first half, "), S::pause(300), S::print("second half\n")}));
    QTRY_VERIFY_WITH_TIMEOUT(!run->isRunning(), runTimeout);
    // The standard-error line is absent, and the two halves printed 300 apart end up as one line
    // with no break inside it.
    QTRY_COMPARE(output(), QString::fromUtf8("caf\xc3\xa9 \xe2\x82\xac\nfirst half, second half\n"));
}

void TestRun::standardErrorIsNotKept()
{
    makePanel();
    // The long pause keeps the run alive while the panel's process is inspected after "done"
    // appears.
    QVERIFY(startRun({S::printToStandardError("a warning on standard error\n", 200), S::print("done\n"),
                      S::pause(30000)}));
    QTRY_COMPARE_WITH_TIMEOUT(output(), QString("done\n"), runTimeout);
    // Never shown, so never held: a long run must not pile it up in memory.
    auto *process = run->findChild<QProcess *>();
    QVERIFY(process);
    // Empty means the process buffered no standard error at all, not just that the panel hid it.
    QCOMPARE(process->readAllStandardError(), QByteArray());
    // Ends the run with no question box. It acts at once: isRunning is already false on the next
    // line.
    run->killRun();
    QVERIFY(!run->isRunning());
}

void TestRun::scriptThatCannotStart_data()
{
    QTest::addColumn<QString>("script");
    QTest::addColumn<QString>("exportName");

    // Every row must leave the panel idle, remove the export file and show nothing. The last row
    // uses a working script but an export name with a percent sign.
    QTest::newRow("missing script") << "/bin/missing_run_aster.bat" << "Ab12Cd.export";
    QTest::newRow("no script") << "" << "Ab12Cd.export";
    QTest::newRow("not executable") << "not-executable" << "Ab12Cd.export";
    QTest::newRow("argument cmd.exe would expand") << "solver" << "50%Ab12Cd.export";
}

void TestRun::scriptThatCannotStart()
{
    QFETCH(QString, script);
    QFETCH(QString, exportName);
    makePanel();
    // A real script that would leave a "started" file if it ran, so the final check proves the
    // start was refused.
    if (script == "solver") {
        solver->setScript({S::touch("started")});
        script = solver->runScript();
    } else if (script == "not-executable") {
#ifdef Q_OS_WIN
        QSKIP("Windows has no execute permission: every batch file can run");
#endif
        // A shell script without execute permission, since writeFile sets none.
        script = work->path() + "/run_aster.bat";
        QVERIFY(writeFile(script, "#!/bin/sh\necho started\n"));
    }
    const QString path = QDir::toNativeSeparators(work->path() + "/" + exportName);
    QVERIFY(writeFile(path, "P actions make_etude\n"));
    // Text from an earlier run. A refused start must still clear it, as the empty output below
    // shows.
    run->messageTextEdit->appendOutput("output of an earlier run\n");

    run->setRunScript(script.toStdString());
    run->start(path);
    // Checked right after start: a refused start leaves the panel idle at once.
    checkIdle();
    QVERIFY(!QFile::exists(path));
    // Gives a script that did start time to print or write its marker before the checks.
    QTest::qWait(100);
    QCOMPARE(output(), QString());
    QVERIFY(!QFile::exists(solver->versionDir() + "/bin/started"));
}

void TestRun::answersThatChangeNothing_data()
{
    QTest::addColumn<bool>("abort");
    QTest::addColumn<int>("answer"); // 0 No, 1 Escape, 2 box closed

    QTest::newRow("abort, No") << true << 0;
    QTest::newRow("abort, Escape") << true << 1;
    QTest::newRow("abort, box closed") << true << 2;
    QTest::newRow("kill, No") << false << 0;
    QTest::newRow("kill, Escape") << false << 1;
}

void TestRun::answersThatChangeNothing()
{
    QFETCH(bool, abort);
    QFETCH(int, answer);
    makePanel();
    const Names names{{"P1", "python.exe"}, {"T1", "tee.exe"}};
    // A python.exe beside a tee.exe, so Abort would have something to end if the answer let it go
    // ahead.
    QVERIFY(startRun({S::spawn("P1", "python.exe"), S::spawn("T1", "tee.exe"), S::waitForever()}, names));

    // Listed in the order of the answer column's numbers.
    const ModalAnswerer::Handler handlers[] = {ModalAnswerer::click(QMessageBox::No),
                                               ModalAnswerer::pressEscape(), ModalAnswerer::reject()};
    answerer->expect(handlers[answer]);
    QTest::mouseClick(abort ? run->abortButton : run->killButton, Qt::LeftButton);

    // Exactly one box, untitled. Its text and icon tell Abort from Kill, and its owner is the
    // panel's top-level widget.
    QCOMPARE(answerer->seen().size(), 1);
    QCOMPARE(answerer->last().title, QString());
    QCOMPARE(answerer->last().text, abort ? QString("Kill all python aster processes ?")
                                          : QString("Kill everything ?"));
    QCOMPARE(answerer->last().icon, abort ? QMessageBox::Warning : QMessageBox::Critical);
    QCOMPARE(answerer->last().owner.data(), host.get()); // the panel's window
    // Gives an answer that wrongly went ahead time to end processes before every recorded pid is
    // checked as still alive.
    QTest::qWait(200);
    checkRunning();
    for (qint64 pid : solver->pids())
        QVERIFY(TestSolver::isAlive(pid));
}

void TestRun::abortSelection_data()
{
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<Names>("names");
    // Labels of the processes Abort must end; every other recorded process must live on.
    QTest::addColumn<QStringList>("ended");

    // Abort should end only python.exe processes on a level of the tree that also holds tee.exe,
    // matching the name with its case. So the rows end P1 and P2, then only P1 and not its child
    // Q1, and after that nothing at all.
    QTest::newRow("two python.exe and two tee.exe")
        << QStringList{S::spawn("P1", "python.exe"), S::spawn("T1", "tee.exe"), S::spawn("P2", "python.exe"),
                       S::spawn("T2", "tee.exe"), S::waitForever()}
        << Names{{"P1", "python.exe"}, {"P2", "python.exe"}, {"T1", "tee.exe"}, {"T2", "tee.exe"}}
        << QStringList{"P1", "P2"};
    QTest::newRow("deepest level without tee.exe")
        << QStringList{S::parent("P1", "python.exe", {{"Q1", "python.exe"}}), S::spawn("T1", "tee.exe"),
                       S::waitForever()}
        << Names{{"P1", "python.exe"}, {"Q1", "python.exe"}, {"T1", "tee.exe"}} << QStringList{"P1"};
    QTest::newRow("tee.exe without python.exe")
        << QStringList{S::spawn("T1", "tee.exe"), S::waitForever()} << Names{{"T1", "tee.exe"}}
        << QStringList();
    QTest::newRow("name differing in case")
        << QStringList{S::spawn("P1", "Python.exe"), S::spawn("T1", "tee.exe"), S::waitForever()}
        << Names{{"P1", "Python.exe"}, {"T1", "tee.exe"}} << QStringList();
    QTest::newRow("no child") << QStringList{S::waitForever()} << Names() << QStringList();
}

void TestRun::abortSelection()
{
    QFETCH(QStringList, steps);
    QFETCH(Names, names);
    QFETCH(QStringList, ended);
    makePanel();
    QVERIFY(startRun(steps, names));

    answerer->expect(ModalAnswerer::click(QMessageBox::Yes));
    QTest::mouseClick(run->abortButton, Qt::LeftButton);
    QCOMPARE(answerer->seen().size(), 1);
    const QMap<QString, qint64> pids = solver->pids();
    for (const QString &label : ended)
        QTRY_VERIFY(!TestSolver::isAlive(pids.value(label)));
    for (auto it = pids.begin(); it != pids.end(); ++it) {
        if (!ended.contains(it.key()))
            QVERIFY2(TestSolver::isAlive(it.value()), qPrintable(it.key()));
    }
    // Abort disables itself only when it ended something; the run goes on.
    checkRunning(ended.isEmpty());
    // The script keeps waiting, so the run must still be going a moment later.
    QTest::qWait(100);
    QVERIFY(run->isRunning());
}

void TestRun::killEndsWholeTreeDeepestFirst()
{
    makePanel();
    // Levels [R], [A, B], [C, D, E]: C is a child of A, D and E of B.
    QVERIFY(startRun({S::recordScript("R"), S::parent("A", "worker.exe", {{"C", "worker.exe"}}),
                      S::parent("B", "worker.exe", {{"D", "worker.exe"}, {"E", "worker.exe"}}),
                      S::waitForever()},
                     Names{{"R", S::scriptProcessName()}, {"A", "worker.exe"}, {"B", "worker.exe"},
                           {"C", "worker.exe"}, {"D", "worker.exe"}, {"E", "worker.exe"}}));
    // Expected Kill order: the deepest level first (C, D, E), then A and B, then the script R.
    // Within a level the order follows the start order.
    const QMap<QString, qint64> pids = solver->pids();
    QStringList expected;
    for (const char *label : {"C", "D", "E", "A", "B", "R"})
        expected << QString::number(pids.value(label));
    QStringList tree;
    // The whole tree. The Abort walk, checked after the comparison, finds nothing here because no
    // process is named python.exe.
    for (const platform::ProcessEntry &entry : run->getProcessTreePids(false))
        tree << QString::number(entry.pid);
#ifdef Q_OS_WIN
    // Windows may give the command interpreter a console host, and the
    // helper that waits for the script is one more child: on the level of A and B.
    for (const QString &pid : QStringList(tree)) {
        const QString name = RunLayout::getProcessName(pid);
        if (name == "conhost.exe" || name == "solver_helper.exe") {
            // An index above 2 and below the last means after C, D and E and before R.
            QVERIFY(tree.indexOf(pid) > 2 && tree.indexOf(pid) < tree.size() - 1);
            tree.removeOne(pid);
        }
    }
#endif
    QCOMPARE(tree, expected);
    QVERIFY(run->getProcessTreePids(true).empty());

    answerer->expect(ModalAnswerer::click(QMessageBox::Yes));
    QTest::mouseClick(run->killButton, Qt::LeftButton);
    // Kill itself leaves the buttons to the run's end.
    checkRunning();
    QTRY_VERIFY_WITH_TIMEOUT(!run->isRunning(), runTimeout);
    checkIdle();
    // Every recorded pid, R included, must end.
    for (qint64 pid : pids)
        QTRY_VERIFY(!TestSolver::isAlive(pid));
    QVERIFY(!QFile::exists(runExport));
}

void TestRun::killEndsEverythingTheRunStarted_data()
{
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<int>("recorded"); // Kill once the script recorded this many pids

    // It starts children as fast as it can, some of them with children of their own.
    const QStringList spawner{
        S::repeat(150, {S::spawn("W{i}", "python.exe"), S::parent("N{i}", "worker.exe", {{"C{i}", "tee.exe"}})}),
        S::waitForever()};
    // Kill at once, after 10 and after 100 recorded pids, so children are still being started
    // while the kill works.
    QTest::newRow("keeps starting children, Kill at once") << spawner << 0;
    QTest::newRow("keeps starting children, Kill after 10") << spawner << 10;
    QTest::newRow("keeps starting children, Kill after 100") << spawner << 100;
    // Killed while tee.exe runs, the script must not get to start python.exe.
    QTest::newRow("tee.exe then python.exe")
        << QStringList{S::runFor("T1", "tee.exe", 2000), S::runFor("P1", "python.exe", 100000)} << 1;
    // With two pids recorded, both children are up before Kill.
    QTest::newRow("child leaving the run's containment")
        << QStringList{S::detach("P1", "python.exe"), S::spawn("T1", "tee.exe"), S::waitForever()} << 2;
    QTest::newRow("child whose parent has ended")
        << QStringList{S::orphan("P1", "python.exe"), S::spawn("T1", "tee.exe"), S::waitForever()} << 2;
}

void TestRun::killEndsEverythingTheRunStarted()
{
    QFETCH(QStringList, steps);
    QFETCH(int, recorded);
    makePanel();
    QVERIFY(startRun(steps));
    // Counts recorded pids instead of naming processes. With 0 the wait passes at once.
    QVERIFY(QTest::qWaitFor([&] { return solver->pids().size() >= recorded; }, 2 * runTimeout));

    QVERIFY(killAndWait());
    checkIdle();
    QVERIFY(!QFile::exists(runExport));
    // Covers what the tree walk cannot reach: detached and orphaned children, and those started
    // during the kill.
    checkNothingLeft();
}

void TestRun::abortThenKillWithGrandchild()
{
    makePanel();
    const Names names{{"P1", "python.exe"}, {"Q1", "worker.exe"}, {"T1", "tee.exe"}};
    QVERIFY(startRun({S::parent("P1", "python.exe", {{"Q1", "worker.exe"}}), S::spawn("T1", "tee.exe"),
                      S::waitForever()},
                     names));
    const QMap<QString, qint64> pids = solver->pids();

    answerer->expect(ModalAnswerer::click(QMessageBox::Yes));
    QTest::mouseClick(run->abortButton, Qt::LeftButton);
    // Abort ends P1 but not its child Q1 or the tee.exe beside it.
    QTRY_VERIFY(!TestSolver::isAlive(pids.value("P1")));
    // The python's child lives on without its parent, out of the walk's reach.
    QVERIFY(TestSolver::isAlive(pids.value("Q1")));
    QVERIFY(TestSolver::isAlive(pids.value("T1")));
    // Abort ended P1, so it is now disabled while Kill stays enabled.
    checkRunning(false);

    // Kill then ends what Abort left behind, Q1 included.
    QVERIFY(killAndWait());
    checkIdle();
    checkNothingLeft();
}

void TestRun::runEndingWhileAbortBoxIsOpen()
{
    makePanel();
    // The script ends on its own once "go" exists, leaving behind children
    // that try to leave the run's containment.
    const Names names{{"P1", "python.exe"}, {"T1", "tee.exe"}};
    QVERIFY(startRun({S::detach("P1", "python.exe"), S::detach("T1", "tee.exe"), S::waitForFile("go")}, names));
    QList<qint64> survivors;
    // Runs while the Abort question is open. It lets the script end, waits for the run to be over,
    // records which children still live, and only then answers Yes.
    answerer->expect([this, &survivors](QWidget *box) {
        QVERIFY(writeFile(solver->versionDir() + "/bin/go", ""));
        QTRY_VERIFY_WITH_TIMEOUT(!run->isRunning(), runTimeout);
        for (qint64 pid : solver->pids()) {
            if (TestSolver::isAlive(pid))
                survivors << pid;
        }
        // survivors is captured by reference. That holds because the click below returns only
        // after the box has been handled.
        ModalAnswerer::click(QMessageBox::Yes)(box);
    });
    QTest::mouseClick(run->abortButton, Qt::LeftButton);
    QCOMPARE(answerer->seen().size(), 1);
    // The late Yes leaves the panel idle; it does not act on a run that is over.
    checkIdle();
#ifndef Q_OS_WIN
    // Out of the run's process group, they outlive its end. On Windows the
    // run's job refuses to let them go, and they end with the run.
    QCOMPARE(survivors.size(), 2);
#endif
    // The Yes came after the end: nothing was ended.
    QTest::qWait(100);
    for (qint64 pid : survivors)
        QVERIFY(TestSolver::isAlive(pid));
}

void TestRun::whatTheScriptLeavesEndsWithIt()
{
    makePanel();
    const Names names{{"P1", "python.exe"}, {"T1", "tee.exe"}, {"W1", "worker.exe"}, {"C1", "python.exe"}};
    QVERIFY(startRun({S::spawn("P1", "python.exe"), S::spawn("T1", "tee.exe"),
                      S::parent("W1", "worker.exe", {{"C1", "python.exe"}}), S::waitForFile("go")},
                     names));
    // The script ends on its own and leaves P1, T1, W1 and W1's child C1 running. The run's end
    // must end all of them and remove the export file.
    QVERIFY(writeFile(solver->versionDir() + "/bin/go", ""));
    QTRY_VERIFY_WITH_TIMEOUT(!run->isRunning(), runTimeout);
    checkIdle();
    QVERIFY(!QFile::exists(runExport));
    checkNothingLeft();
}

void TestRun::killRunEndsTreeAndRemovesFile()
{
    makePanel();
    run->killRun(); // no run: nothing happens
    checkIdle();

    QVERIFY(startRun({S::parent("P1", "python.exe", {{"Q1", "python.exe"}}), S::spawn("T1", "tee.exe"),
                      S::waitForever()},
                     Names{{"P1", "python.exe"}, {"Q1", "python.exe"}, {"T1", "tee.exe"}}));
    // killRun asks nothing and leaves the panel idle at once. The processes may take longer to go,
    // hence the QTRY below.
    run->killRun();
    checkIdle();
    QVERIFY(!QFile::exists(runExport));
    for (qint64 pid : solver->pids())
        QTRY_VERIFY(!TestSolver::isAlive(pid));
}

void TestRun::runThatReadsItsInputGetsEndOfFile()
{
    makePanel();
    // Nothing ever answers a run: what reads its input must not wait for ever.
    QVERIFY(startRun({S::print("before\n"), S::readInput(), S::exitWith(0)}));
    QTRY_VERIFY_WITH_TIMEOUT(!run->isRunning(), runTimeout);
    checkIdle();
    // Only the start and end of the output are checked.
    QTRY_VERIFY2(output().startsWith("before\n") && output().endsWith("read returned\n"), qPrintable(output()));
}

// ---------------------------------------------------------------------------
// The run request of the main window.

void TestRun::runRequestNeedsSavedStudy()
{
    makeWindow();
    solver->setScript({S::touch("started")});
    // No study path is set, so Run refuses with a status message and starts nothing.
    QTest::mouseClick(run->runButton, Qt::LeftButton);
    QCOMPARE(window->statusBar()->currentMessage(), QString("Study should be saved before to run"));
    checkIdle();
    QTest::qWait(100);
    QVERIFY(!QFile::exists(solver->versionDir() + "/bin/started"));
}

void TestRun::runRequestWritesTemporaryStudyBesideIt()
{
    makeWindow();
    // Characters that cmd.exe takes as plain text inside quotes, and an accent.
    const QString studyDir = work->path() + "/my study & co^ (1) é";
    QVERIFY(QDir().mkpath(studyDir));
    // The temporary export file must go in this directory, beside the study file, not in the work
    // directory.
    window->getExportFileLayout()->setPath(studyDir + "/study.export");
    solver->setScript({S::printArguments(), S::waitForFile("go")});
    QTest::mouseClick(run->runButton, Qt::LeftButton);
    checkRunning();

    // Exactly one temporary export file exists while the script waits for go.
    const QStringList temporary = temporaryExportFiles(studyDir);
    QCOMPARE(temporary.size(), 1);
    const QString path = QDir::toNativeSeparators(studyDir + "/" + temporary.first());
    // The panels' current content, parameters first.
    const QString reference = work->path() + "/reference.export";
    // Written straight from the files table and the parameters panel, as the run request should
    // write them.
    ExportFile(window->getFilesLayout()->filesTable->getFiles(),
               window->getParametersLayout()->getParameters())
        .write(reference.toStdString());
    QCOMPARE(fileText(path), fileText(reference));
    QVERIFY(fileText(path).startsWith("P "));

    const QString programDir = QDir(QCoreApplication::applicationDirPath()).canonicalPath();
    // The solver prints the path in the system's 8-bit encoding; the panel reads code page 1252.
    QTRY_COMPARE(output(), "argc=1\narg=[" + asSolverPrintsIt(path) + "]\ncwd=" + QDir::toNativeSeparators(programDir)
                               + "\n");
    // During a run the tool tip names the script in native form.
    QVERIFY(run->abortButton->toolTip().contains(QDir::toNativeSeparators(solver->runScript())));

    QVERIFY(writeFile(solver->versionDir() + "/bin/go", ""));
    QTRY_VERIFY_WITH_TIMEOUT(!run->isRunning(), runTimeout);
    checkIdle();
    // The temporary file is removed once the run ends.
    QVERIFY(temporaryExportFiles(studyDir).isEmpty());
}

void TestRun::runRequestRefused_data()
{
    QTest::addColumn<QString>("dirName");
    QTest::addColumn<bool>("makeDir");
    QTest::addColumn<QString>("status");

    // Status prefix; the test appends the native study directory.
    const QString unsafe = "Cannot run a study whose directory holds % ! \" or a line end: ";
    QTest::newRow("percent") << "50%done" << true << unsafe;
    QTest::newRow("exclamation") << "wow!" << true << unsafe;
    // The directory is not created, so writing the temporary file fails.
    QTest::newRow("missing directory") << "gone" << false << "Cannot create temporary export file in ";
}

void TestRun::runRequestRefused()
{
    QFETCH(QString, dirName);
    QFETCH(bool, makeDir);
    QFETCH(QString, status);
    makeWindow();
    const QString studyDir = work->path() + "/" + dirName;
    if (makeDir)
        QVERIFY(QDir().mkpath(studyDir));
    window->getExportFileLayout()->setPath(studyDir + "/study.export");
    solver->setScript({S::touch("started")});

    QTest::mouseClick(run->runButton, Qt::LeftButton);
    QCOMPARE(window->statusBar()->currentMessage(), status + QDir::toNativeSeparators(studyDir));
    checkIdle();
    // A refused directory gets no file. For the missing directory QDir lists nothing either.
    QVERIFY(QDir(studyDir).entryList(QDir::Files).isEmpty());
    QTest::qWait(100);
    QVERIFY(!QFile::exists(solver->versionDir() + "/bin/started"));
}

void TestRun::runThatCannotStartSaysSo_data()
{
    QTest::addColumn<QString>("problem");
    QTest::addColumn<QString>("status"); // %1: the versions directory, %2: the run script

    QTest::newRow("no version") << "no version" << "No Code_Aster version found in %1";
    QTest::newRow("run script missing") << "missing" << "Run script %2 does not exist";
    QTest::newRow("run script not executable") << "not executable" << "Run script %2 cannot be started";
}

void TestRun::runThatCannotStartSaysSo()
{
    QFETCH(QString, problem);
    QFETCH(QString, status);
    // In the no-version row no solver is laid out, so the scan finds nothing.
    makeWindow(problem != "no version");
    window->getExportFileLayout()->setPath(work->path() + "/study.export");
    QString script;
    // Null in the no-version row, which leaves script empty for %2.
    if (solver) {
        script = QDir::toNativeSeparators(solver->runScript());
        if (problem == "missing") {
            QVERIFY(QFile::remove(solver->runScript()));
        } else {
#ifdef Q_OS_WIN
            QSKIP("Windows has no execute permission: every batch file can run");
#endif
            // Owner read and write only: no execute bit.
            QVERIFY(QFile::setPermissions(solver->runScript(), QFile::ReadOwner | QFile::WriteOwner));
        }
    }
    // The versions directory the scan looks in, one level above the program, as the status names
    // it.
    const QString versions = QDir::toNativeSeparators(QDir::cleanPath(QCoreApplication::applicationDirPath() + "/.."));

    QTest::mouseClick(run->runButton, Qt::LeftButton);
    // Fills %1 and %2; each row uses only one of them.
    QCOMPARE(window->statusBar()->currentMessage(), status.replace("%1", versions).replace("%2", script));
    checkIdle();
    // No start means no temporary export file was left in the work directory.
    QVERIFY(temporaryExportFiles(work->path()).isEmpty());
}

void TestRun::closingWindowDuringRun_data()
{
    QTest::addColumn<bool>("emptied"); // New, answered Yes then No, before the close
    // QMessageBox::Yes or No, in order; 0: the run ends while the box is open, then Yes.
    QTest::addColumn<QList<int>>("answers");
    QTest::addColumn<bool>("closed");

    const int yes = QMessageBox::Yes;
    const int no = QMessageBox::No;
    // The window closes only when every box is answered Yes, or when the run ends before the
    // single Yes.
    QTest::newRow("No") << false << QList<int>{no} << false;
    QTest::newRow("run ended meanwhile, Yes") << false << QList<int>{0} << true;
    QTest::newRow("Yes, then No") << false << QList<int>{yes, no} << false;
    QTest::newRow("Yes, then Yes") << false << QList<int>{yes, yes} << true;
    QTest::newRow("emptied study, No") << true << QList<int>{no} << false;
    QTest::newRow("emptied study, Yes, then Yes") << true << QList<int>{yes, yes} << true;
}

void TestRun::closingWindowDuringRun()
{
    QFETCH(bool, emptied);
    QFETCH(QList<int>, answers);
    QFETCH(bool, closed);
    makeWindow();
    const QString study = work->path() + "/study.export";
    window->getExportFileLayout()->setPath(study);
    // A grandchild whose parent has ended, which no walk of the tree reaches.
    solver->setScript({S::recordScript("R"), S::parent("P1", "python.exe", {{"Q1", "python.exe"}}),
                       S::spawn("T1", "tee.exe"), S::orphan("O1", "worker.exe"), S::waitForever()});
    QTest::mouseClick(run->runButton, Qt::LeftButton);
    checkRunning();
    // Waits for all five processes, O1 included, so the close has something outside the tree to
    // end.
    QTRY_VERIFY_WITH_TIMEOUT(solver->ready({{"R", S::scriptProcessName()}, {"P1", "python.exe"},
                                            {"Q1", "python.exe"}, {"T1", "tee.exe"}, {"O1", "worker.exe"}}),
                             2 * runTimeout);
    QCOMPARE(temporaryExportFiles(work->path()).size(), 1);
    // New raises two boxes, answered Yes then No. Afterwards the study path is empty while the run
    // goes on.
    if (emptied) {
        answerer->expect(ModalAnswerer::click(QMessageBox::Yes));
        answerer->expect(ModalAnswerer::click(QMessageBox::No));
        // Searches the first menu's actions for the one labelled &New.
        for (QAction *action : window->menuBar()->actions().at(0)->menu()->actions()) {
            if (action->text() == "&New")
                action->trigger();
        }
        QCOMPARE(answerer->seen().size(), 2);
        QCOMPARE(window->getExportFileLayout()->getText(), QString());
        QVERIFY(run->isRunning());
    }
    // Boxes raised by New are counted first, so the checks below index only the close's boxes.
    const int before = answerer->seen().size();

    for (int answer : answers) {
        // A nonzero answer is a button to click. 0 queues a handler that ends the run while the
        // box is open and then clicks Yes.
        if (answer != 0) {
            answerer->expect(ModalAnswerer::click(QMessageBox::StandardButton(answer)));
            continue;
        }
        answerer->expect([this](QWidget *box) {
            // Ends the solver's processes from outside the panel, so the run ends by itself while
            // the box waits.
            solver->killLeftovers();
            QTRY_VERIFY_WITH_TIMEOUT(!run->isRunning(), runTimeout);
            ModalAnswerer::click(QMessageBox::Yes)(box);
        });
    }
    // close returns whether the window accepted being closed.
    QCOMPARE(window->close(), closed);
    QCOMPARE(answerer->seen().size() - before, answers.size());
    // The first box is the close question. A second one, when there is one, is Abort's question.
    QCOMPARE(answerer->seen().at(before).text, QString("Study is running\n\nClose study anyway ?"));
    QCOMPARE(answerer->seen().at(before).icon, QMessageBox::Critical);
    if (answers.size() > 1) {
        QCOMPARE(answerer->seen().at(before + 1).text, QString("Kill all python aster processes ?"));
        QCOMPARE(answerer->seen().at(before + 1).icon, QMessageBox::Warning);
    }
    QCOMPARE(window->isVisible(), !closed);

    if (closed) {
        // With an emptied study the path part is empty, leaving two blanks between "Study" and "is
        // closed".
        QCOMPARE(window->statusBar()->currentMessage(),
                 "Study " + (emptied ? QString() : QDir::toNativeSeparators(study)) + " is closed");
        QVERIFY(!run->isRunning());
        // Closing ended the run, O1 included, and removed the temporary export file.
        QVERIFY(temporaryExportFiles(work->path()).isEmpty());
        checkNothingLeft();
    } else {
        // A refusal keeps everything: the run, every recorded process and the temporary file.
        QCOMPARE(window->statusBar()->currentMessage(), QString("operation aborted"));
        checkRunning();
        QTest::qWait(100);
        for (qint64 pid : solver->pids())
            QVERIFY(TestSolver::isAlive(pid));
        QCOMPARE(temporaryExportFiles(work->path()).size(), 1);
    }
}

void TestRun::abortFindingNothingSaysSo_data()
{
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<Names>("names");
    QTest::addColumn<QString>("status");

    QTest::newRow("tee.exe without python.exe")
        << QStringList{S::spawn("T1", "tee.exe"), S::waitForever()} << Names{{"T1", "tee.exe"}}
        << "No python.exe process to abort was found";
    QTest::newRow("python.exe beside tee.exe")
        << QStringList{S::spawn("P1", "python.exe"), S::spawn("T1", "tee.exe"), S::waitForever()}
        << Names{{"P1", "python.exe"}, {"T1", "tee.exe"}} << "status before";
}

void TestRun::abortFindingNothingSaysSo()
{
    QFETCH(QStringList, steps);
    QFETCH(Names, names);
    QFETCH(QString, status);
    makeWindow();
    QVERIFY(startRun(steps, names));
    // Set after the run starts, so an unchanged status shows that Abort left it alone.
    window->showStatus("status before");

    answerer->expect(ModalAnswerer::click(QMessageBox::Yes));
    QTest::mouseClick(run->abortButton, Qt::LeftButton);
    QCOMPARE(answerer->seen().size(), 1);
    QCOMPARE(window->statusBar()->currentMessage(), status);
    // Abort stays enabled only when it ended nothing.
    checkRunning(status != "status before");
}

void TestRun::temporaryExportFileGoesThoughHeld_data()
{
    QTest::addColumn<QString>("ending");

    QTest::newRow("Kill") << "Kill";
    QTest::newRow("closing the window") << "close";
    QTest::newRow("the script's own end") << "end";
    QTest::newRow("the panel destroyed") << "destroyed";
}

void TestRun::temporaryExportFileGoesThoughHeld()
{
    QFETCH(QString, ending);
    makeWindow();
    window->getExportFileLayout()->setPath(work->path() + "/study.export");
    // A process of the run holds the temporary export file open until the run's end ends it.
    solver->setScript({S::holdExportFile("H", "python.exe"), S::waitForFile("go")});
    QTest::mouseClick(run->runButton, Qt::LeftButton);
    checkRunning();
    QTRY_VERIFY_WITH_TIMEOUT(solver->ready({{"H", "python.exe"}}), 2 * runTimeout);
    QCOMPARE(temporaryExportFiles(work->path()).size(), 1);

    if (ending == "Kill") {
        QVERIFY(killAndWait());
    } else if (ending == "close") {
        // Two Yes answers: one for the close question, then one for Abort's.
        answerer->expect(ModalAnswerer::click(QMessageBox::Yes));
        answerer->expect(ModalAnswerer::click(QMessageBox::Yes));
        QVERIFY(window->close());
    } else if (ending == "end") {
        QVERIFY(writeFile(solver->versionDir() + "/bin/go", ""));
        QTRY_VERIFY_WITH_TIMEOUT(!run->isRunning(), runTimeout);
    } else {
        // As when the program goes without the window's questions.
        window.reset();
        // run belonged to the window and must not be used after it is gone.
        run = nullptr;
    }
    // Skipped in the destroyed-panel row, where run is null.
    if (run)
        checkIdle();
    // The file goes even though H held it open, once the run's end has ended H.
    QVERIFY(temporaryExportFiles(work->path()).isEmpty());
    checkNothingLeft();
}

void TestRun::closingWindowDuringRunThatDoesNotEnd()
{
#ifdef Q_OS_WIN
    QSKIP("Needs a tracer to hold back a process's end (ptrace); Windows ends what it terminates");
#else
    makeWindow();
    window->getExportFileLayout()->setPath(work->path() + "/study.export");
    solver->setScript({S::recordScript("R"), S::waitForever()});
    QTest::mouseClick(run->runButton, Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(solver->ready({{"R", S::scriptProcessName()}}), 2 * runTimeout);
    // Once killed, the script's end stays with the tracer for 15 s, far longer
    // than closing may keep the window waiting.
    QProcess tracer;
    // The helper gets the script's pid and the hold time. It prints "held" once it is in place.
    tracer.start(TARVIK_HOLD_END_HELPER, {QString::number(solver->pids().value("R")), "15000"});
    QVERIFY(tracer.waitForReadyRead(10000));
    QCOMPARE(tracer.readAll(), QByteArray("held\n"));

    // Yes to the close question and to Abort's.
    answerer->expect(ModalAnswerer::click(QMessageBox::Yes));
    answerer->expect(ModalAnswerer::click(QMessageBox::Yes));
    // Must return long before the tracer lets the script's end go.
    QVERIFY(window->close());
    QCOMPARE(window->statusBar()->currentMessage(), "Study " + QDir::toNativeSeparators(work->path() + "/study.export") + " is closed");
    QVERIFY(!run->isRunning());
    QVERIFY(temporaryExportFiles(work->path()).isEmpty());
    // The run's process object is gone too, without waiting for the end either.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!run->findChild<QProcess *>());
    // The tracer still being alive shows that close did not wait for the held end.
    QVERIFY2(TestSolver::isAlive(tracer.processId()), "closing waited until the tracer let the run's end go");
    // Killing the tracer releases the held end, so checkNothingLeft can see the script gone.
    tracer.kill();
    QVERIFY(tracer.waitForFinished(10000));
    checkNothingLeft();
#endif
}

// The generated moc file is included after it because TestRun, which declares Q_OBJECT, is defined
// in this source file.
TARVIK_TEST_MAIN(TestRun)
#include "tst_run.moc"
