// The files table with many rows: filling it (setFiles, as opening a study
// does), collecting it (getFiles, as saving and running do), refilling it over
// its old rows (reopening), the row commands a user gives in a long table, and
// clearing it. Filled once in a table not shown yet (a study named on the
// command line is opened before the window shows), then in a shown table,
// where filling and editing include the layout and paint that follow. Time
// per operation and peak memory for each size.
// Then the largest study the reader takes is opened in a shown main window
// from its file, and opened again, as ReOpen does: with the pointer over the
// window, as after a click on Open, and away from it. Over it, each cell widget
// shown asks the window system where the pointer is (on X11 a round trip to
// the server).
// Sizes run in increasing order. The slowest operation's growth between the
// last two sizes predicts the next size; a size predicted to take longer than
// the limit is skipped, as are the larger ones.
// Usage: bench_filestable [--rows N,N,...] [--limit SECONDS]
// Prints its figures; asserts nothing.

#include "AsterFile.h"
#include "BenchSupport.h"
#include "ExportFile.h"
#include "FilesLayout.h"
#include "FilesTableWidget.h"
#include "MainWindow.h"

#include <QApplication>
#include <QCursor>
#include <QElapsedTimer>
#include <QScreen>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

// Counts the paint events of one widget tree, to tell when the event loop has
// drawn what an operation changed.
class PaintCounter : public QObject
{
public:
    explicit PaintCounter(QWidget *watched) : root(watched) { qApp->installEventFilter(this); }
    ~PaintCounter() override { qApp->removeEventFilter(this); }
    bool eventFilter(QObject *object, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && object->isWidgetType()
            && static_cast<QWidget *>(object)->window() == root)
            ++count;
        return false;
    }
    int count = 0;

private:
    QWidget *root;
};

// Turns the event loop until a pass brings no more paint: layout and drawing done.
void settle(PaintCounter &paints)
{
    for (int pass = 0; pass < 50; ++pass) {
        const int before = paints.count;
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        if (pass > 0 && paints.count == before)
            break;
    }
}

std::deque<std::shared_ptr<AsterFile>> makeFiles(int rows, int variant)
{
    static const char *const types[] = {"comm", "mail", "mess", "base", "mmed", "rmed",
                                        "msh",  "pos",  "dat",  "nom",  "repe", "libr"};
    static const char *const flags[] = {"D", "R", "DR", "DC", "RC", "DRC", ""};
    std::deque<std::shared_ptr<AsterFile>> files;
    for (int i = 0; i < rows; ++i) {
        const char *type = types[(i + variant) % 12];
        files.push_back(std::make_shared<AsterFile>(
            type, "calc/case_" + std::to_string(i / 100) + "/part_" + std::to_string(i) + '.' + type,
            flags[(i + variant) % 7], 20 + (i + variant) % 60));
    }
    return files;
}

struct Step
{
    const char *name;
    double callMs;    // the call itself
    double paintedMs; // the call and the layout and paint that follow it
};

class SizeCase
{
public:
    explicit SizeCase(int rowCount) : rows(rowCount) {}

    void run()
    {
        bench::resetMemory();
        const bench::Memory start = bench::memory();
        const auto files = makeFiles(rows, 0);
        const auto otherFiles = makeFiles(rows, 5);

        {
            FilesTableWidget hidden;
            std::deque<std::shared_ptr<AsterFile>> collected;
            const bench::Memory empty = bench::memory();
            QElapsedTimer clock;
            clock.start();
            hidden.setFiles(files);
            const double fill = clock.nsecsElapsed() / 1e6;
            tableKb = bench::memory().rssKb - empty.rssKb;
            clock.restart();
            collected = hidden.getFiles();
            steps.push_back({"setFiles, not shown", fill, -1});
            steps.push_back({"getFiles, not shown", clock.nsecsElapsed() / 1e6, -1});
        }
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

        QWidget window;
        window.resize(700, 500);
        auto *table = new FilesTableWidget;
        (new QVBoxLayout(&window))->addWidget(table);
        window.show();
        PaintCounter paints(&window);
        settle(paints);

        std::deque<std::shared_ptr<AsterFile>> collected;
        timed(paints, "setFiles (open)", [&] { table->setFiles(files); });
        timed(paints, "getFiles (save, run)", [&] { collected = table->getFiles(); });
        const bool same = collected.size() == files.size() && !collected.empty()
                          && collected.back()->getName() == files.back()->getName();
        timed(paints, "scroll to the end", [&] {
            table->verticalScrollBar()->setValue(table->verticalScrollBar()->maximum());
        });
        timed(paints, "scroll to the top", [&] { table->verticalScrollBar()->setValue(0); });
        timed(paints, "New row at the top", [&] { table->addRow(0); });
        timed(paints, "Copy the top row", [&] { table->duplicateRow(0); });
        timed(paints, "Down: row 0 to 1", [&] { table->moveRow(0, 1); });
        timed(paints, "Delete the top row", [&] { table->removeRow(0); });
        timed(paints, "setFiles again (reopen)", [&] { table->setFiles(otherFiles); });
        timed(paints, "clearRows (new study)", [&] { table->clearRows(); });
        const bench::Memory end = bench::memory();

        std::printf("\n%d rows\n", rows);
        for (const Step &s : steps) {
            const double total = std::max(s.callMs, s.paintedMs);
            if (s.paintedMs < 0)
                std::printf("  %-26s %10.1f ms  %36s  %8.1f us a row\n", s.name, s.callMs, "",
                            total * 1e3 / rows);
            else
                std::printf("  %-26s %10.1f ms  with layout and paint %10.1f ms  %8.1f us a row\n",
                            s.name, s.callMs, s.paintedMs, total * 1e3 / rows);
            slowestMs = std::max(slowestMs, total);
        }
        std::printf("  memory: the filled table takes %.1f MB (%.1f kB a row; measured on the "
                    "table not shown), peak %.1f MB (+%.1f over the start of the size)\n",
                    tableKb / 1024.0, double(tableKb) / rows, end.hwmKb / 1024.0,
                    (end.hwmKb - start.rssKb) / 1024.0);
        std::printf("  getFiles gave back %zu rows%s\n", collected.size(),
                    same ? "" : " (NOT the rows set)");
        std::fflush(stdout);
    }

    double slowestMs = 0;

private:
    template <typename Operation>
    void timed(PaintCounter &paints, const char *name, Operation operation)
    {
        QElapsedTimer clock;
        clock.start();
        operation();
        const double call = clock.nsecsElapsed() / 1e6;
        settle(paints);
        steps.push_back({name, call, clock.nsecsElapsed() / 1e6});
    }

    int rows;
    long tableKb = 0;
    std::vector<Step> steps;
};

// The largest study the reader takes, with the fourteen parameter lines of a
// real study, opened from its file in a shown main window, then again over
// its own rows.
void openLargestStudy(const QString &dir)
{
    const int rows = int(ExportFile::maxFileLines);
    const QString path = dir + "/largest.export";
    {
        std::ofstream out(path.toStdString(), std::ios::binary);
        out << "P actions make_etude\nP consbtc oui\nP debug nodebug\nP lang fr\nP memory_limit 4096\n"
               "P mode interactif\nP mpi_nbcpu 1\nP nbmaxnook 5\nP ncpus 4\nP soumbtc oui\n"
               "P testlist verification sequential submit\nP time_limit 3600\nP version stable\n"
               "A args --max_base=4000\n";
        for (const auto &file : makeFiles(rows, 0))
            out << file->getKind() << ' ' << file->getType() << ' ' << file->getName() << ' '
                << file->getFlags() << ' ' << file->getUnit() << '\n';
    }
    bench::resetMemory();
    const bench::Memory start = bench::memory();
    MainWindow window;
    window.resize(900, 700);
    window.show();
    PaintCounter paints(&window);
    settle(paints);

    std::printf("\nthe largest study the reader takes, %d file and 14 parameter lines, opened in the "
                "main window\n", rows);
    const QRect frame = window.frameGeometry();
    const QRect screen = window.screen()->geometry();
    const QPoint away = frame.right() < screen.right() ? QPoint(screen.right(), frame.center().y())
                                                       : QPoint(frame.center().x(), screen.bottom());
    for (const bool over : {true, false}) {
        QCursor::setPos(over ? frame.center() : away);
        settle(paints);
        const bool inside = frame.contains(QCursor::pos());
        for (const char *name : {"open", "open again (reopen)"}) {
            QElapsedTimer clock;
            clock.start();
            window.openCommandLineStudy({QString(), path});
            const double call = clock.nsecsElapsed() / 1e6;
            settle(paints);
            std::printf("  %-16s %-26s %10.1f ms  with layout and paint %10.1f ms  %8.1f us a row\n",
                        inside ? "pointer over it," : "pointer away,", name, call, clock.nsecsElapsed() / 1e6,
                        clock.nsecsElapsed() / 1e3 / rows);
        }
    }
    const bench::Memory end = bench::memory();
    std::printf("  rows shown: %d; peak %.1f MB (+%.1f over the start of the case)\n",
                window.getFilesLayout()->filesTable->rowCount(), end.hwmKb / 1024.0,
                (end.hwmKb - start.rssKb) / 1024.0);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char *argv[])
{
    // With the most rows a study can have, as opening it makes them.
    std::vector<int> rows = {250, int(ExportFile::maxFileLines), 5000, 20000};
    double limit = 60;
    // Shared with the other benchmarks' options: unknown ones are ignored.
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "--rows") == 0) {
            rows = bench::parseList(argv[i + 1]);
            std::sort(rows.begin(), rows.end()); // sizes run in increasing order
        } else if (std::strcmp(argv[i], "--limit") == 0)
            limit = std::atof(argv[i + 1]);
    }

    // The table's file dialog and editor are never opened here, but nothing
    // of the user's profile is touched either way.
    QTemporaryDir profile;
    qputenv("HOME", profile.path().toLocal8Bit());
    qputenv("USERPROFILE", profile.path().toLocal8Bit());
    int qtArgc = 1;
    QApplication app(qtArgc, argv);

    std::printf("platform: %s, limit %.0f s an operation, load average %s\n",
                qPrintable(QGuiApplication::platformName()), limit, bench::loadAverage().c_str());
    // What Qt loads once (fonts, style, native window) is not charged to the first size.
    {
        QWidget window;
        auto *table = new FilesTableWidget;
        (new QVBoxLayout(&window))->addWidget(table);
        table->setFiles(makeFiles(2, 0));
        window.show();
        PaintCounter paints(&window);
        settle(paints);
    }

    double lastRows = 0;
    double lastMs = 0;
    double growth = 2; // until two sizes have measured it: as the square of the rows
    for (int n : rows) {
        if (lastRows > 0) {
            const double predicted = lastMs * std::pow(n / lastRows, growth);
            if (predicted > limit * 1e3) {
                std::printf("\n%d rows and more: skipped; the slowest operation took %.1f s at "
                            "%.0f rows and grows as rows^%.2f, so about %.0f s here (over the "
                            "limit of %.0f s)\n",
                            n, lastMs / 1e3, lastRows, growth, predicted / 1e3, limit);
                break;
            }
        }
        SizeCase size(n);
        size.run();
        if (lastRows > 0 && lastMs > 0 && size.slowestMs > 0)
            growth = std::clamp(std::log(size.slowestMs / lastMs) / std::log(n / lastRows), 1.0, 3.0);
        lastRows = n;
        lastMs = size.slowestMs;
    }
    openLargestStudy(profile.path());
    std::printf("\nload average at the end: %s (%u cores)\n", bench::loadAverage().c_str(),
                std::thread::hardware_concurrency());
    return 0;
}
