// How completely Abort and Kill end a run, how long Kill takes to bring the
// run panel back to idle, and the longest time the event loop stood still
// between Kill's Yes and idle. A stand-in solver version (a POSIX shell run script,
// "python.exe" and "tee.exe" as links to sleep) runs in a temporary directory;
// after each try, every process left running from it is counted and ended.
// Cases:
//   spawner    the script keeps starting long-lived children, some with
//              children of their own; Kill once it has started 0, 5, 50 or 200
//   sequence   "tee.exe 0.2; python.exe 100", Kill 150 to 260 ms after start
//   abort      a python.exe with a child beside a tee.exe; Abort, then Kill
//   ends       the script ends on its own, leaving its children running
//   thousand   the script starts 1000 children, then waits; Kill once all run
// Usage: bench_kill [--tries N] [--cases spawner,sequence,abort,ends,thousand]
// Prints its figures; asserts nothing.

#include "BenchSupport.h"
#include "RunLayout.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QMessageBox>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>

#include <signal.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace {

QByteArray procFile(qint64 pid, const char *name)
{
    QFile file(QStringLiteral("/proc/%1/%2").arg(pid).arg(QLatin1String(name)));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Whether SIGKILL has reached the process: it is ending, only not gone yet
// (a thousand processes ended at once take a while to go on a loaded machine).
bool killPending(qint64 pid)
{
    for (const QByteArray &line : procFile(pid, "status").split('\n')) {
        if (!line.startsWith("SigPnd:") && !line.startsWith("ShdPnd:"))
            continue;
        bool ok = false;
        const qulonglong mask = line.mid(7).trimmed().toULongLong(&ok, 16);
        if (ok && (mask & (1ull << (SIGKILL - 1))))
            return true;
    }
    return false;
}

bool writeExecutable(const QString &path, const QByteArray &text)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(text) != text.size())
        return false;
    file.close();
    return file.setPermissions(file.permissions() | QFileDevice::ExeOwner);
}

// Runs the event loop until the condition holds or the time is up.
bool waitFor(const std::function<bool()> &condition, int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    while (!condition()) {
        if (clock.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

void pause(int ms)
{
    waitFor([] { return false; }, ms);
}

// Answers the next modal box with Yes as soon as it shows.
void answerYesSoon()
{
    auto *timer = new QTimer;
    timer->setInterval(1);
    QObject::connect(timer, &QTimer::timeout, [timer] {
        if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
            timer->stop();
            timer->deleteLater();
            box->button(QMessageBox::Yes)->click();
        }
    });
    timer->start();
}

class Solver
{
public:
    explicit Solver(const QString &root) : dir(root + "/14.6")
    {
        QDir().mkpath(dir + "/bin/nest");
        const QString sleep = QStandardPaths::findExecutable("sleep");
        for (const char *name : {"python.exe", "tee.exe", "worker"})
            QFile::link(sleep, dir + "/bin/" + name);
        // A "python.exe" or "worker" with children: each argument names one.
        const QByteArray parent = "#!/bin/sh\nfor name in \"$@\"; do \"$(dirname \"$0\")/../$name\" 120 & done\nwait\n";
        writeExecutable(dir + "/bin/nest/python.exe", parent);
        writeExecutable(dir + "/bin/nest/worker", parent);
    }
    ~Solver() { endLeftovers(); }

    void setScript(const QByteArray &body)
    {
        QFile::remove(countFile());
        writeExecutable(runScript(), "#!/bin/sh\nBIN=\"$(dirname \"$0\")\"\nCOUNT='" + countFile().toLocal8Bit()
                                         + "'\n" + body + "\n");
    }
    QString runScript() const { return dir + "/bin/run_aster.bat"; }
    // Lines the script appended to its count file: the children started so far.
    int started() const
    {
        QFile file(countFile());
        return file.open(QIODevice::ReadOnly) ? file.readAll().count('\n') : 0;
    }
    // Processes still running from this installation (zombies, and processes
    // that SIGKILL has reached, do not count).
    QList<qint64> leftovers() const
    {
        QList<qint64> pids;
        const QByteArray marker = dir.toLocal8Bit();
        for (const QString &entry : QDir("/proc").entryList(QDir::Dirs)) {
            bool ok = false;
            const qint64 pid = entry.toLongLong(&ok);
            if (!ok || pid <= 1 || !procFile(pid, "cmdline").contains(marker))
                continue;
            const QByteArray stat = procFile(pid, "stat");
            const QByteArray state = stat.mid(stat.lastIndexOf(')') + 1).trimmed().left(1);
            if (!state.isEmpty() && state != "Z" && state != "X" && !killPending(pid))
                pids << pid;
        }
        return pids;
    }
    void endLeftovers() const
    {
        for (int round = 0; round < 50; ++round) {
            const QList<qint64> pids = leftovers();
            if (pids.isEmpty())
                return;
            for (qint64 pid : pids)
                ::kill(static_cast<pid_t>(pid), SIGKILL);
            pause(20);
        }
    }

private:
    QString countFile() const { return dir + "/count"; }
    QString dir;
};

struct Tally
{
    int tries = 0;
    int triesWithLeftovers = 0;
    int leftovers = 0;
    std::vector<double> idleMs;
    std::vector<double> gapMs; // per try, the longest event-loop stall during Kill

    static std::pair<double, double> medianAndMax(std::vector<double> values)
    {
        std::sort(values.begin(), values.end());
        if (values.empty())
            return {0, 0};
        return {values[values.size() / 2], values.back()};
    }

    void print(const char *name) const
    {
        const auto idle = medianAndMax(idleMs);
        const auto gap = medianAndMax(gapMs);
        std::printf("%-28s tries %3d  with leftovers %3d  processes left %4d  to idle: median %7.1f ms, max %7.1f ms"
                    "  longest event-loop gap: median %7.1f ms, max %7.1f ms\n",
                    name, tries, triesWithLeftovers, leftovers, idle.first, idle.second, gap.first, gap.second);
        std::fflush(stdout);
    }
};

class Bench
{
public:
    explicit Bench(const QString &root) : solver(root)
    {
        host.setLayout(panel = new RunLayout());
        host.show();
        exportPath = QDir::toNativeSeparators(root + "/Ab12Cd.export");
    }

    bool start(const QByteArray &body)
    {
        solver.setScript(body);
        QFile file(exportPath);
        if (!file.open(QIODevice::WriteOnly) || file.write("P actions make_etude\n") <= 0)
            return false;
        file.close();
        panel->setRunScript(solver.runScript().toStdString());
        panel->start(exportPath);
        return panel->isRunning();
    }

    void kill(Tally &tally)
    {
        QElapsedTimer clock;
        clock.start();
        // A zero timer fires on every pass of the event loop, the question box's
        // own included: the longest time between two is the longest stall.
        QTimer ticker;
        ticker.setInterval(0);
        qint64 lastTickNs = 0;
        qint64 longestGapNs = 0;
        QObject::connect(&ticker, &QTimer::timeout, [&] {
            const qint64 now = clock.nsecsElapsed();
            longestGapNs = std::max(longestGapNs, now - lastTickNs);
            lastTickNs = now;
        });
        ticker.start();
        answerYesSoon();
        panel->killButton->click();
        waitFor([this] { return !panel->isRunning(); }, 30000);
        ticker.stop();
        const qint64 now = clock.nsecsElapsed();
        tally.idleMs.push_back(now / 1e6);
        tally.gapMs.push_back(std::max(longestGapNs, now - lastTickNs) / 1e6);
    }

    void abort()
    {
        answerYesSoon();
        panel->abortButton->click();
    }

    // After the run's end: what is still running from it.
    void count(Tally &tally)
    {
        waitFor([this] { return !panel->isRunning(); }, 30000);
        pause(300); // what was left gets a moment to show itself
        const int left = solver.leftovers().size();
        ++tally.tries;
        tally.leftovers += left;
        tally.triesWithLeftovers += left > 0 ? 1 : 0;
        solver.endLeftovers();
    }

    Solver solver;
    RunLayout *panel = nullptr;

private:
    QWidget host;
    QString exportPath;
};

const QByteArray spawnerScript =
    "i=0\n"
    "while [ $i -lt 300 ]; do\n"
    "  \"$BIN/python.exe\" 120 & echo p >> \"$COUNT\"\n"
    "  \"$BIN/nest/worker\" tee.exe python.exe & echo w >> \"$COUNT\"\n"
    "  i=$((i+1))\n"
    "done\n"
    "wait";

// 1000 children at once; the count file gets one line once all are started.
const QByteArray thousandScript =
    "i=0\n"
    "while [ $i -lt 1000 ]; do\n"
    "  \"$BIN/python.exe\" 120 &\n"
    "  i=$((i+1))\n"
    "done\n"
    "echo all >> \"$COUNT\"\n"
    "wait";

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    int tries = 20;
    QString cases = "spawner,sequence,abort,ends,thousand";
    for (int i = 1; i + 1 < argc; i += 2) {
        if (QByteArray(argv[i]) == "--tries")
            tries = std::max(1, QByteArray(argv[i + 1]).toInt());
        else if (QByteArray(argv[i]) == "--cases")
            cases = QString::fromLocal8Bit(argv[i + 1]);
    }
    std::printf("load average %s, %d tries per case\n", bench::loadAverage().c_str(), tries);

    QTemporaryDir root;
    Bench bench(root.path());

    if (cases.contains("spawner")) {
        for (int moment : {0, 5, 50, 200}) {
            Tally tally;
            for (int t = 0; t < tries; ++t) {
                if (!bench.start(spawnerScript))
                    break;
                waitFor([&] { return bench.solver.started() >= moment; }, 30000);
                bench.kill(tally);
                bench.count(tally);
            }
            tally.print(qPrintable(QString("spawner, Kill after %1").arg(moment)));
        }
    }
    if (cases.contains("sequence")) {
        Tally tally;
        for (int t = 0; t < tries; ++t) {
            if (!bench.start("\"$BIN/tee.exe\" 0.2; \"$BIN/python.exe\" 100"))
                break;
            pause(150 + (110 * t) / std::max(1, tries - 1));
            bench.kill(tally);
            bench.count(tally);
        }
        tally.print("sequence, Kill at 150-260 ms");
    }
    if (cases.contains("abort")) {
        Tally tally;
        for (int t = 0; t < tries; ++t) {
            if (!bench.start("\"$BIN/nest/python.exe\" worker &\n\"$BIN/tee.exe\" 120 &\necho >> \"$COUNT\"\nwait"))
                break;
            waitFor([&] { return bench.solver.leftovers().size() >= 4; }, 30000);
            bench.abort();
            waitFor([&] { return bench.solver.leftovers().size() <= 3; }, 30000);
            bench.kill(tally);
            bench.count(tally);
        }
        tally.print("abort, then Kill");
    }
    if (cases.contains("ends")) {
        Tally tally;
        for (int t = 0; t < tries; ++t) {
            if (!bench.start("\"$BIN/python.exe\" 120 &\n\"$BIN/nest/worker\" tee.exe &\nsleep 0.2"))
                break;
            bench.count(tally);
        }
        tally.print("script ends on its own");
    }
    if (cases.contains("thousand")) {
        Tally tally;
        for (int t = 0; t < tries; ++t) {
            if (!bench.start(thousandScript))
                break;
            waitFor([&] { return bench.solver.started() >= 1; }, 60000);
            bench.kill(tally);
            bench.count(tally);
        }
        tally.print("1000 children, Kill");
    }
    return 0;
}
