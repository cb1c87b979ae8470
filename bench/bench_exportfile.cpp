// Large export files through ExportFile: writing a study of many file lines
// and reading it back, or refusing it past the reader's limits. Throughput (MB/s, lines/s) and peak memory of each.
// The file read also carries the parameter lines of a real study that the
// program does not keep, as real studies do.
// The file is read right after it was written, so from the page cache: the
// figures are the parser's and writer's, not the disk's.
// Usage: bench_exportfile [--lines N,N,...] [--repeat N] [--dir DIR]
// Prints its figures; asserts nothing.

#include "AsterFile.h"
#include "AsterParameter.h"
#include "BenchSupport.h"
#include "ExportFile.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

double seconds(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

using Files = std::deque<std::shared_ptr<AsterFile>>;
using Parameters = std::deque<std::shared_ptr<AsterParameter>>;

// A study as users write them: every parameter once, then file rows with
// paths of some 40 to 60 characters, a blank in one path out of ten.
void makeStudy(int lines, Files &files, Parameters &parameters)
{
    parameters = {
        std::make_shared<AsterParameter>("version", "stable"),
        std::make_shared<AsterParameter>("tpmax", "3600"),
        std::make_shared<AsterParameter>("memjeveux", "512"),
        std::make_shared<AsterParameter>("ncpus", "4"),
        std::make_shared<AsterParameter>("mpi_nbcpu", "2"),
        std::make_shared<AsterParameter>("actions", "make_etude"),
        std::make_shared<AsterParameter>("args", "--max_base 250000 --num_job 1"),
        std::make_shared<AsterParameter>("mode", "interactif"),
    };
    static const char *const types[] = {"comm", "mail", "mess", "base", "mmed", "rmed",
                                        "msh",  "pos",  "dat",  "nom",  "repe", "libr"};
    static const char *const flags[] = {"D", "R", "DR", "DC", "RC", "DRC", ""};
    files.clear();
    for (int i = 0; i < lines; ++i) {
        const char *type = types[i % 12];
        std::string name = "/home/engineer/studies/bridge_" + std::to_string(i / 1000) +
                           (i % 10 == 0 ? "/load case/" : "/results/") + "part_" +
                           std::to_string(i) + '.' + type;
        files.push_back(std::make_shared<AsterFile>(type, name, flags[i % 7], 20 + i % 80));
    }
}

// Parameter lines of real studies that the writer does not write: with the
// study's own eight, the fourteen a real study carries.
const char *const droppedParameterLines[] = {"P consbtc oui", "P soumbtc oui", "P debug nodebug", "P lang fr",
                                             "P nbmaxnook 5", "P testlist verification sequential submit"};
const std::size_t droppedParameterCount = std::size(droppedParameterLines);

struct Timing
{
    double best = 0;
    double median = 0;
    long peakKb = 0;     // largest VmHWM seen
    long peakOverKb = 0; // that peak over the RSS before the operation
};

template <typename Operation>
Timing measure(int repeat, Operation operation)
{
    std::vector<double> times;
    Timing t;
    for (int i = 0; i < repeat; ++i) {
        bench::resetMemory();
        const bench::Memory before = bench::memory();
        const auto start = std::chrono::steady_clock::now();
        operation();
        times.push_back(seconds(start));
        const bench::Memory after = bench::memory();
        t.peakKb = std::max(t.peakKb, after.hwmKb);
        t.peakOverKb = std::max(t.peakOverKb, after.hwmKb - before.rssKb);
    }
    std::sort(times.begin(), times.end());
    t.best = times.front();
    t.median = times[times.size() / 2];
    return t;
}

void print(const char *what, const Timing &t, double bytes, double lines)
{
    std::printf("  %-6s best %8.1f ms  median %8.1f ms  %7.1f MB/s  %6.2f M lines/s  "
                "peak %7.1f MB (+%.1f)\n",
                what, t.best * 1e3, t.median * 1e3, bytes / 1e6 / t.median,
                lines / 1e6 / t.median, t.peakKb / 1024.0, t.peakOverKb / 1024.0);
    std::fflush(stdout);
}

void runCase(const std::string &dir, int lines, int repeat)
{
    bench::resetMemory();
    const bench::Memory start = bench::memory();
    Files files;
    Parameters parameters;
    const auto buildStart = std::chrono::steady_clock::now();
    makeStudy(lines, files, parameters);
    const double buildSeconds = seconds(buildStart);
    const bench::Memory built = bench::memory();

    const std::string path = dir + "/study_" + std::to_string(lines) + ".export";
    bool written = true;
    const Timing write = measure(repeat, [&] {
        written = ExportFile(files, parameters).write(path) && written;
    });
    const double writtenBytes = static_cast<double>(fs::file_size(path));
    {
        std::ofstream out(path, std::ios::binary | std::ios::app);
        for (const char *line : droppedParameterLines)
            out << line << '\n';
    }
    const double bytes = static_cast<double>(fs::file_size(path));
    const std::size_t parameterLines = parameters.size() + droppedParameterCount;
    const double totalLines = lines + static_cast<double>(parameterLines);

    std::size_t readFiles = 0;
    std::size_t readParameters = 0;
    ExportFile::ReadState state = ExportFile::ReadState::Study;
    const Timing read = measure(repeat, [&] {
        ExportFile exportFile(path);
        readFiles = exportFile.getFiles().size();
        readParameters = exportFile.getParameters().size();
        state = exportFile.getReadState();
    });

    std::printf("\n%d file lines + %zu parameter lines: %.1f MB, %.0f bytes a line\n", lines,
                parameterLines, bytes / 1e6, bytes / totalLines);
    std::printf("  model in memory: built in %.1f ms, %.1f MB (%.0f bytes a file row)\n",
                buildSeconds * 1e3, (built.rssKb - start.rssKb) / 1024.0,
                (built.rssKb - start.rssKb) * 1024.0 / std::max(lines, 1));
    print("write", write, writtenBytes, totalLines - droppedParameterCount);
    print(state == ExportFile::ReadState::Study ? "read" : "refuse", read, bytes, totalLines);
    const char *refused = state == ExportFile::ReadState::TooLarge       ? " (refused: too large)"
                          : state == ExportFile::ReadState::TooManyFileLines ? " (refused: too many file lines)"
                                                                             : "";
    std::printf("  written: %s; read back %zu files, %zu parameters%s\n", written ? "yes" : "NO",
                readFiles, readParameters, refused);
    std::fflush(stdout);
    fs::remove(path);
}

} // namespace

int main(int argc, char *argv[])
{
    // The largest study the reader takes, then files it refuses for their
    // file lines, and for their size.
    std::vector<int> lines = {100, int(ExportFile::maxFileLines), 10000, 1000000};
    int repeat = 5;
    std::string base = fs::temp_directory_path().string();
    // Shared with the other benchmarks' options: unknown ones are ignored.
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "--lines") == 0)
            lines = bench::parseList(argv[i + 1]);
        else if (std::strcmp(argv[i], "--repeat") == 0)
            repeat = std::max(1, std::atoi(argv[i + 1]));
        else if (std::strcmp(argv[i], "--dir") == 0)
            base = argv[i + 1];
    }

    std::string dirTemplate = base + "/bench_exportfile.XXXXXX";
    if (!mkdtemp(dirTemplate.data())) {
        std::perror("mkdtemp");
        return 1;
    }
    std::printf("directory: %s, %d runs of each operation, load average %s\n",
                dirTemplate.c_str(), repeat, bench::loadAverage().c_str());
    for (int n : lines)
        runCase(dirTemplate, n, repeat);
    std::error_code error;
    fs::remove_all(dirTemplate, error);
    std::printf("\nload average at the end: %s (%u cores)\n", bench::loadAverage().c_str(),
                std::thread::hardware_concurrency());
    return 0;
}
