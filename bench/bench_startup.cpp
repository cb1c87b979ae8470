// Start-up to the first shown window: the main window is built, shown, and
// timed until its first paint has been processed and the event loop turns
// again. Repeated in-process: the first run pays for what Qt loads once
// (fonts, style, platform plugin state), the later ones show the steady cost.
// Cases: no study, then a study of many file rows opened from the command-line
// path, as "tarvik study.export" does it.
// First, whole processes the way a user starts them: this program's window
// against a bare Qt window (a QMainWindow holding a QPlainTextEdit), started
// alternately with the same harness, timed from the start of the process to
// its first paint, with each process's peak memory.
// Usage: bench_startup [--runs N] [--rows N,N,...] [--processes N]
// Prints its figures; asserts nothing.

#include "BenchSupport.h"
#include "Desktop.h"
#include "MainWindow.h"
#include "Theme.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QDir>
#include <QFile>
#include <QMainWindow>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTimer>
#include <QWindow>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

namespace {

// Milliseconds since the start of the run at each step; -1 when not reached.
struct Run
{
    double constructed = -1;
    double opened = -1;
    double shown = -1;
    double exposed = -1;
    double firstPaint = -1;
    double painted = -1;
    int paintEvents = 0;
};

// Watches one window: the first expose of its native window, the first paint
// of any of its widgets, and the moment the event loop turns after that paint
// pass (the whole window has been drawn and flushed by then).
class FirstPaintWatch : public QObject
{
public:
    FirstPaintWatch(QWidget *watched, const QElapsedTimer &runClock, Run &runResult)
        : window(watched), clock(runClock), run(runResult)
    {
        qApp->installEventFilter(this);
    }
    ~FirstPaintWatch() override { qApp->removeEventFilter(this); }

    bool eventFilter(QObject *object, QEvent *event) override
    {
        if (event->type() == QEvent::Expose && run.exposed < 0 && window->windowHandle()
            && object == window->windowHandle()) {
            run.exposed = ms();
        } else if (event->type() == QEvent::Paint && object->isWidgetType()
                   && static_cast<QWidget *>(object)->window() == window) {
            ++run.paintEvents;
            if (run.firstPaint < 0) {
                run.firstPaint = ms();
                // Queued behind the rest of this paint pass.
                QTimer::singleShot(0, this, [this] {
                    run.painted = ms();
                    loop.quit();
                });
            }
        }
        return false;
    }

    // Waits for the paint pass, at most the given time.
    void wait(int timeoutMs)
    {
        if (run.painted >= 0)
            return;
        QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
        loop.exec();
    }

private:
    double ms() const { return clock.nsecsElapsed() / 1e6; }

    QWidget *window;
    const QElapsedTimer &clock;
    Run &run;
    QEventLoop loop;
};

// One start: build the window, open the study if any, show it, wait for its first paint.
Run startOnce(const QString &studyPath)
{
    Run run;
    QElapsedTimer clock;
    clock.start();
    auto window = std::make_unique<MainWindow>();
    run.constructed = clock.nsecsElapsed() / 1e6;
    if (!studyPath.isEmpty()) {
        window->openCommandLineStudy({QCoreApplication::applicationFilePath(), studyPath});
        run.opened = clock.nsecsElapsed() / 1e6;
    }
    FirstPaintWatch watch(window.get(), clock, run);
    window->show();
    run.shown = clock.nsecsElapsed() / 1e6;
    watch.wait(600000);
    window.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
    return run;
}

// A study of the given number of file rows and the usual parameters.
QString writeStudy(const QString &dir, int rows)
{
    static const char *const types[] = {"comm", "mail", "mmed", "rmed", "mess", "base", "dat"};
    const QString path = QString("%1/study_%2.export").arg(dir).arg(rows);
    std::ofstream out(path.toStdString(), std::ios::binary);
    out << "P version stable\nP time_limit 3600\nP memory_limit 4096\nP ncpus 4\n"
           "P mpi_nbcpu 1\nP mode interactif\nP actions make_etude\n";
    for (int i = 0; i < rows; ++i) {
        out << "F " << types[i % 7] << " calc/case_" << i / 100 << "/part_" << i << '.'
            << types[i % 7] << ' ' << (i % 3 == 0 ? "D" : i % 3 == 1 ? "R" : "DR") << ' '
            << 20 + i % 60 << '\n';
    }
    return path;
}

double median(std::vector<double> values)
{
    if (values.empty())
        return -1;
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

void printRow(const char *label, const std::vector<Run> &runs)
{
    const auto column = [&runs](double Run::*field) {
        std::vector<double> values;
        for (const Run &r : runs)
            values.push_back(r.*field);
        return values;
    };
    const auto cell = [](const std::vector<double> &values) {
        const double m = median(values);
        if (m < 0)
            return std::string("       -");
        char text[32];
        std::snprintf(text, sizeof text, "%8.1f", m);
        return std::string(text);
    };
    std::vector<double> paints;
    for (const Run &r : runs)
        paints.push_back(r.paintEvents);
    std::printf("  %-16s %s %s %s %s %s %s   %5.0f\n", label,
                cell(column(&Run::constructed)).c_str(), cell(column(&Run::opened)).c_str(),
                cell(column(&Run::shown)).c_str(), cell(column(&Run::exposed)).c_str(),
                cell(column(&Run::firstPaint)).c_str(), cell(column(&Run::painted)).c_str(),
                median(paints));
}

void runCase(const QString &title, const QString &studyPath, int runs)
{
    bench::resetMemory();
    const bench::Memory before = bench::memory();
    std::vector<Run> all;
    for (int i = 0; i < runs; ++i)
        all.push_back(startOnce(studyPath));
    const bench::Memory after = bench::memory();

    std::printf("\n%s, runs: %d (ms since the start of each run; medians)\n", qPrintable(title), runs);
    std::printf("  %-16s %8s %8s %8s %8s %8s %8s   %5s\n", "", "built", "opened", "shown",
                "exposed", "1st paint", "painted", "paints");
    printRow("first run", {all.front()});
    if (all.size() > 1) {
        const std::vector<Run> rest(all.begin() + 1, all.end());
        printRow("later runs", rest);
        std::vector<double> painted;
        for (const Run &r : rest)
            painted.push_back(r.painted);
        std::printf("  later runs, painted: min %.1f  max %.1f ms\n",
                    *std::min_element(painted.begin(), painted.end()),
                    *std::max_element(painted.begin(), painted.end()));
    }
    std::printf("  peak %.1f MB (+%.1f over the start of the case), RSS after %.1f MB\n",
                after.hwmKb / 1024.0, (after.hwmKb - before.rssKb) / 1024.0, after.rssKb / 1024.0);
    std::fflush(stdout);
}

long long monotonicNs()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return now.tv_sec * 1000000000LL + now.tv_nsec;
}

// The child's side: start an application as main() does, show the window,
// print the monotonic clock once its first paint has been processed, and quit.
int firstPaintChild(char *argv0, bool program)
{
    int qtArgc = 1;
    char *qtArgv[] = {argv0, nullptr};
    QApplication app(qtArgc, qtArgv);
    std::unique_ptr<QWidget> window;
    if (program) {
        theme::applyDesktopTheme(app);
        window = std::make_unique<MainWindow>();
    } else {
        auto bare = std::make_unique<QMainWindow>();
        bare->setCentralWidget(new QPlainTextEdit);
        window = std::move(bare);
    }
    Run run;
    QElapsedTimer clock;
    clock.start();
    FirstPaintWatch watch(window.get(), clock, run);
    window->show();
    watch.wait(600000);
    if (run.painted < 0)
        return 1;
    std::printf("%lld\n", monotonicNs());
    return 0;
}

struct ProcessRun
{
    double firstPaintMs = -1; // from just before fork()
    double endedMs = -1;      // the process has exited
    double peakMb = -1;       // its largest resident size
};

ProcessRun startProcess(const char *self, const char *which)
{
    ProcessRun result;
    int out[2];
    if (pipe(out) != 0)
        return result;
    const long long start = monotonicNs();
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(out[1], STDOUT_FILENO);
        close(out[0]);
        close(out[1]);
        execl(self, self, "--first-paint", which, static_cast<char *>(nullptr));
        _exit(127);
    }
    close(out[1]);
    std::string text;
    char buffer[256];
    for (ssize_t n; (n = read(out[0], buffer, sizeof buffer)) > 0;)
        text.append(buffer, static_cast<std::size_t>(n));
    close(out[0]);
    if (pid < 0)
        return result;
    int status = 0;
    rusage usage{};
    if (wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return result;
    result.endedMs = (monotonicNs() - start) / 1e6;
    result.firstPaintMs = (std::atoll(text.c_str()) - start) / 1e6;
    result.peakMb = usage.ru_maxrss / 1024.0; // kilobytes on Linux
    return result;
}

void runProcessCase(const char *self, int runs)
{
    std::vector<double> paint[2], ended[2], peak[2];
    int failed = 0;
    for (int i = 0; i < runs; ++i) {
        for (int which = 0; which < 2; ++which) {
            const ProcessRun r = startProcess(self, which == 0 ? "program" : "bare");
            if (r.firstPaintMs < 0) {
                ++failed;
                continue;
            }
            paint[which].push_back(r.firstPaintMs);
            ended[which].push_back(r.endedMs);
            peak[which].push_back(r.peakMb);
        }
    }
    std::printf("\nwhole processes, %d of each, alternated (ms since the start of the process; medians)\n",
                runs);
    std::printf("  %-16s %9s %9s %9s %9s\n", "", "1st paint", "min", "ended", "peak MB");
    const char *const labels[] = {"tarvik window", "bare Qt window"};
    for (int which = 0; which < 2; ++which) {
        if (paint[which].empty())
            continue;
        std::printf("  %-16s %9.1f %9.1f %9.1f %9.1f\n", labels[which], median(paint[which]),
                    *std::min_element(paint[which].begin(), paint[which].end()),
                    median(ended[which]), median(peak[which]));
    }
    if (!paint[0].empty() && !paint[1].empty())
        std::printf("  first paint, tarvik / bare: %.2f; peak memory, tarvik - bare: %+.1f MB\n",
                    median(paint[0]) / median(paint[1]), median(peak[0]) - median(peak[1]));
    if (failed)
        std::printf("  %d processes did not reach their first paint\n", failed);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char *argv[])
{
    if (argc == 3 && std::strcmp(argv[1], "--first-paint") == 0)
        return firstPaintChild(argv[0], std::strcmp(argv[2], "program") == 0);

    int runs = 10;
    int processes = 15;
    std::vector<int> rows = {100, 1000, 5000};
    // Shared with the other benchmarks' options: unknown ones are ignored.
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "--runs") == 0)
            runs = std::max(1, std::atoi(argv[i + 1]));
        else if (std::strcmp(argv[i], "--rows") == 0)
            rows = bench::parseList(argv[i + 1]);
        else if (std::strcmp(argv[i], "--processes") == 0)
            processes = std::max(1, std::atoi(argv[i + 1]));
    }

    // The recent-studies file goes to a profile of our own, not the user's.
    QTemporaryDir profile;
    qputenv("HOME", profile.path().toLocal8Bit());
    qputenv("USERPROFILE", profile.path().toLocal8Bit());
    // Qt warns on every start without one, children included.
    if (!qEnvironmentVariableIsSet("XDG_RUNTIME_DIR")) {
        const QString runtime = profile.path() + "/runtime";
        if (QDir().mkdir(runtime)
            && QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner))
            qputenv("XDG_RUNTIME_DIR", runtime.toLocal8Bit());
    }

    // Before this process has an application of its own, so that it loads nothing
    // the children would compete with.
    std::printf("load average %s\n", bench::loadAverage().c_str());
    runProcessCase("/proc/self/exe", processes);

    // No arguments reach the window: its constructor would read them as a study path.
    QElapsedTimer appClock;
    appClock.start();
    int qtArgc = 1;
    QApplication app(qtArgc, argv);
    if (theme::useDarkTheme(platform::appsUseLightTheme()))
        theme::applyDarkTheme(app);
    const double appMs = appClock.nsecsElapsed() / 1e6;

    std::printf("platform: %s, load average %s\n", qPrintable(QGuiApplication::platformName()),
                bench::loadAverage().c_str());
    std::printf("application object and theme: %.1f ms (once per process, before the first run)\n",
                appMs);
    runCase("no study", QString(), runs);
    QTemporaryDir studies;
    for (int n : rows)
        runCase(QString("study of %1 file rows from the command line").arg(n),
                writeStudy(studies.path(), n), n >= 5000 ? 1 : runs);
    std::printf("\nload average at the end: %s (%u cores)\n", bench::loadAverage().c_str(),
                std::thread::hardware_concurrency());
    return 0;
}
