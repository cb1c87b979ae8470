// Output view under a flood of solver output: throughput, longest event-loop
// block and peak memory of
//   (a) the run panel (RunLayout) running a script that floods its output,
//   (b) the naive scheme: a bare QPlainTextEdit fed by a QProcess, one
//       appendPlainText + moveCursor(End) per chunk,
//   (c) the floor: the same output read from a pipe and thrown away,
//   (d) the output view fed directly from a QProcess, without the run panel.
// Each on solver-like lines, on very long lines and on many lines of two
// characters (what a line costs beside its characters).
// Usage: bench_output [--mb N] [--long-lines N] [--long-mb N] [--tiny-lines N] [--cases abcd]
// Prints its figures; asserts nothing.

#include "BenchSupport.h"
#include "MessageTextEdit.h"
#include "RunLayout.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QPlainTextEdit>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextCodec>
#include <QTextDecoder>
#include <QTimer>
#include <QVBoxLayout>

#include <cstdio>
#include <fstream>
#include <functional>
#include <memory>
#include <random>
#include <string>

namespace {

const char *const viewStyle = "font: 10pt \"Courier\";";

// Records the largest gap between the ticks of a 1 ms timer: how long the
// event loop was kept from turning.
class LoopWatch
{
public:
    explicit LoopWatch(std::function<bool()> finished) : done(std::move(finished))
    {
        timer.setTimerType(Qt::PreciseTimer);
        timer.setInterval(1);
        QObject::connect(&timer, &QTimer::timeout, [this] {
            const qint64 now = clock.nsecsElapsed();
            maxGapNs = qMax(maxGapNs, now - lastNs);
            if (now - lastNs > 30000000)
                ++gapsOver30;
            lastNs = now;
            if (done())
                loop.quit();
        });
    }
    // Runs the event loop until finished() holds; gives the seconds it took.
    double run()
    {
        clock.start();
        lastNs = 0;
        timer.start();
        loop.exec();
        timer.stop();
        return clock.nsecsElapsed() / 1e9;
    }
    double maxBlockMs() const { return maxGapNs / 1e6; }
    int blocksOver30Ms() const { return gapsOver30; }

private:
    std::function<bool()> done;
    QTimer timer;
    QEventLoop loop;
    QElapsedTimer clock;
    qint64 lastNs = 0;
    qint64 maxGapNs = 0;
    int gapsOver30 = 0;
};

struct Result
{
    QString name;
    double seconds = 0;
    double maxBlockMs = -1; // -1: no event loop involved
    int blocksOver30Ms = 0;
    bench::Memory before;
    bench::Memory after;
    QString note;
};

// The peak's growth is also given for each byte and each line of output.
void print(const Result &r, qint64 bytes, qint64 lines)
{
    const double mbs = bytes / 1e6 / r.seconds;
    const double grownBytes = (r.after.hwmKb - r.before.rssKb) * 1024.0;
    std::printf("  %-40s %8.1f MB/s %8.2f s  block %s  peak %7.1f MB (+%.1f = %.1f B/byte, %.0f B/line)%s%s\n",
                qPrintable(r.name), mbs, r.seconds,
                r.maxBlockMs < 0 ? "     -                 "
                                 : qPrintable(QString("%1 ms (%2 > 30 ms)")
                                                  .arg(r.maxBlockMs, 6, 'f', 1)
                                                  .arg(r.blocksOver30Ms, 3)),
                r.after.hwmKb / 1024.0, (r.after.hwmKb - r.before.rssKb) / 1024.0,
                grownBytes / qMax<qint64>(bytes, 1), grownBytes / qMax<qint64>(lines, 1),
                r.note.isEmpty() ? "" : "  ", qPrintable(r.note));
    std::fflush(stdout);
}

QWidget *makeWindow()
{
    auto *window = new QWidget;
    window->resize(1000, 700);
    return window;
}

// Each case starts from the memory the previous one let go of. What it takes
// still depends on the cases before it (the allocator's heap and thresholds):
// a data set measured with the others made tiny gives a first run's figure.
Result startCase(const char *name)
{
    Result r;
    r.name = name;
    bench::resetMemory();
    r.before = bench::memory();
    return r;
}

// An output view alone in a shown window.
std::unique_ptr<QWidget> showView(QWidget *view)
{
    std::unique_ptr<QWidget> window(makeWindow());
    view->setStyleSheet(viewStyle);
    (new QVBoxLayout(window.get()))->addWidget(view);
    window->show();
    QCoreApplication::processEvents();
    return window;
}

// Turns the event loop until the case is done; records its time and memory.
void watchCase(Result &r, LoopWatch &watch)
{
    r.seconds = watch.run();
    r.maxBlockMs = watch.maxBlockMs();
    r.blocksOver30Ms = watch.blocksOver30Ms();
    r.after = bench::memory();
}

Result runPanel(const QString &script, const QString &dir, qint64 chars)
{
    Result r = startCase("(a) run panel (RunLayout)");
    std::unique_ptr<QWidget> window(makeWindow());
    auto *panel = new RunLayout;
    window->setLayout(panel);
    window->show();
    QCoreApplication::processEvents();

    const QString exportPath = dir + "/run.export";
    QFile(exportPath).open(QIODevice::WriteOnly);
    QTextDocument *doc = panel->messageTextEdit->document();
    LoopWatch watch([&] { return !panel->isRunning() && doc->characterCount() - 1 >= chars; });
    panel->setRunScript(script.toStdString());
    panel->start(exportPath);
    watchCase(r, watch);
    r.note = QString("%1 lines shown").arg(doc->blockCount());
    return r;
}

Result viewDirect(const QString &script, qint64 chars)
{
    Result r = startCase("(d) output view fed by a QProcess");
    auto *view = new MessageTextEdit;
    const std::unique_ptr<QWidget> window = showView(view);

    std::unique_ptr<QTextDecoder> decoder(QTextCodec::codecForName("cp1252")->makeDecoder());
    QProcess process;
    bool finished = false;
    QObject::connect(&process, &QProcess::readyReadStandardOutput,
                     [&] { view->appendOutput(decoder->toUnicode(process.readAllStandardOutput())); });
    QObject::connect(&process, QOverload<int, QProcess::ExitStatus>::of(&QProcess::finished),
                     [&] { finished = true; });
    QTextDocument *doc = view->document();
    LoopWatch watch([&] { return finished && doc->characterCount() - 1 >= chars; });
    process.start(script, {"unused.export"});
    watchCase(r, watch);
    r.note = QString("%1 lines shown").arg(doc->blockCount());
    return r;
}

Result naive(const QString &script)
{
    Result r = startCase("(b) naive: appendPlainText per chunk");
    auto *view = new QPlainTextEdit;
    view->setReadOnly(true);
    const std::unique_ptr<QWidget> window = showView(view);

    std::unique_ptr<QTextDecoder> decoder(QTextCodec::codecForName("cp1252")->makeDecoder());
    QProcess process;
    bool finished = false;
    int chunks = 0;
    QObject::connect(&process, &QProcess::readyReadStandardOutput, [&] {
        view->appendPlainText(decoder->toUnicode(process.readAllStandardOutput()));
        view->moveCursor(QTextCursor::End);
        ++chunks;
    });
    QObject::connect(&process, QOverload<int, QProcess::ExitStatus>::of(&QProcess::finished),
                     [&] { finished = true; });
    LoopWatch watch([&] { return finished; });
    process.start(script, {"unused.export"});
    watchCase(r, watch);
    r.note = QString("%1 chunks, %2 lines shown").arg(chunks).arg(view->blockCount());
    return r;
}

Result pipeFloor(const QString &script)
{
    Result r = startCase("(c) floor: read from a pipe, discarded");
    QElapsedTimer clock;
    clock.start();
    const std::string command = "'" + script.toStdString() + "' unused.export";
    FILE *pipe = popen(command.c_str(), "r");
    static char buffer[1 << 16];
    while (std::fread(buffer, 1, sizeof buffer, pipe) > 0) {
    }
    pclose(pipe);
    r.seconds = clock.nsecsElapsed() / 1e9;
    r.after = bench::memory();
    return r;
}

// Solver-like lines: a mix of table rows, short messages and blank lines
// (about 45 characters a line on average), or table rows only.
qint64 writeShortLines(const QString &path, qint64 bytes, bool tableOnly)
{
    std::ofstream out(path.toStdString(), std::ios::binary);
    std::mt19937 random(42);
    qint64 written = 0;
    long line = 0;
    char text[160];
    while (written < bytes) {
        int n;
        switch (tableOnly ? 0 : random() % 4) {
        case 0:
            n = std::snprintf(text, sizeof text, "   ! %8ld ! %12.5E ! %12.5E ! %12.5E !\n", line,
                              random() / 1e9, random() / 1e12, random() / 1e6);
            break;
        case 1:
            n = std::snprintf(text, sizeof text, "   Instant de calcul: %9.3f\n", random() / 1e7);
            break;
        case 2:
            n = std::snprintf(text, sizeof text, "\n");
            break;
        default:
            n = std::snprintf(text, sizeof text,
                              " <I> <ALARME> Le matériau n'est pas défini sur la maille M%ld (%s)\n",
                              line, &"------------------------------"[random() % 30]);
            break;
        }
        out.write(text, n);
        written += n;
        ++line;
    }
    return written;
}

qint64 writeLongLines(const QString &path, int lines, qint64 bytes)
{
    std::ofstream out(path.toStdString(), std::ios::binary);
    const qint64 perLine = bytes / lines;
    qint64 written = 0;
    std::string word = "0.123456789E+00 ";
    for (int l = 0; l < lines; ++l) {
        for (qint64 i = 0; i < perLine - 1; i += word.size()) {
            out << word;
            written += word.size();
        }
        out << '\n';
        ++written;
    }
    return written;
}

// Lines of two characters each: the document's cost per line, beside its characters.
qint64 writeTinyLines(const QString &path, int lines)
{
    std::ofstream out(path.toStdString(), std::ios::binary);
    char text[4];
    for (int l = 0; l < lines; ++l) {
        std::snprintf(text, sizeof text, "%02d\n", l % 100);
        out.write(text, 3);
    }
    return qint64(lines) * 3;
}

QString writeScript(const QString &dir, const QString &name, const QString &data)
{
    const QString path = dir + "/" + name;
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(QString("#!/bin/sh\nexec cat '%1'\n").arg(data).toUtf8());
    file.close();
    file.setPermissions(file.permissions() | QFileDevice::ExeOwner);
    return path;
}

// Characters the view holds once all of it is shown (cp1252 decodes one byte
// to one character).
qint64 charCount(const QString &path) { return QFileInfo(path).size(); }

QString onlyCases = "abcd";

void runCase(const QString &title, const QString &script, const QString &dir, const QString &data)
{
    const qint64 bytes = charCount(data);
    QFile file(data);
    file.open(QIODevice::ReadOnly);
    const qint64 lineCount = file.readAll().count('\n');
    std::printf("\n%s: %.1f MB, %lld lines of %.0f characters on average\n", qPrintable(title),
                bytes / 1e6, lineCount, double(bytes) / qMax<qint64>(lineCount, 1));
    Result a, b;
    if (onlyCases.contains('c'))
        print(pipeFloor(script), bytes, lineCount);
    if (onlyCases.contains('b'))
        print(b = naive(script), bytes, lineCount);
    if (onlyCases.contains('d'))
        print(viewDirect(script, bytes), bytes, lineCount);
    if (onlyCases.contains('a'))
        print(a = runPanel(script, dir, bytes), bytes, lineCount);
    if (a.seconds > 0 && b.seconds > 0)
        std::printf("  ratio (a)/(b) throughput: %.2f\n", b.seconds / a.seconds);
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    double shortMb = 32;
    int longLines = 4;
    double longMb = 4;
    int tinyLines = 500000;
    const QStringList args = app.arguments();
    for (int i = 1; i + 1 < args.size(); ++i) {
        if (args[i] == "--mb")
            shortMb = args[i + 1].toDouble();
        else if (args[i] == "--long-lines")
            longLines = args[i + 1].toInt();
        else if (args[i] == "--long-mb")
            longMb = args[i + 1].toDouble();
        else if (args[i] == "--tiny-lines")
            tinyLines = args[i + 1].toInt();
        else if (args[i] == "--cases")
            onlyCases = args[i + 1];
    }

    QTemporaryDir dir;
    const QString shortData = dir.path() + "/short.txt";
    const QString tableData = dir.path() + "/table.txt";
    const QString longData = dir.path() + "/long.txt";
    const QString tinyData = dir.path() + "/tiny.txt";
    writeShortLines(shortData, qint64(shortMb * 1e6), false);
    writeShortLines(tableData, qint64(shortMb * 1e6), true);
    writeLongLines(longData, longLines, qint64(longMb * 1e6));
    writeTinyLines(tinyData, tinyLines);

    std::printf("platform: %s\n", qPrintable(QGuiApplication::platformName()));
    runCase("short solver lines, blank lines among them", writeScript(dir.path(), "short.sh", shortData),
            dir.path(), shortData);
    runCase("table rows only", writeScript(dir.path(), "table.sh", tableData), dir.path(),
            tableData);
    runCase(QString("%1 very long lines").arg(longLines), writeScript(dir.path(), "long.sh", longData),
            dir.path(), longData);
    runCase(QString("%1 lines of two characters").arg(tinyLines),
            writeScript(dir.path(), "tiny.sh", tinyData), dir.path(), tinyData);
    return 0;
}
