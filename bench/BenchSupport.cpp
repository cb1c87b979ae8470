/*
 * Reads Linux /proc figures for benchmarks; resetMemory frees what earlier cases left and restarts
 * the peak, so memory() taken afterwards shows only the next case.
 */
#include "BenchSupport.h"

#include <QCoreApplication>
#include <QString>

#include <fstream>
#include <malloc.h>

namespace bench {

std::string loadAverage()
{
    std::ifstream file("/proc/loadavg");
    std::string one, five, fifteen;
    file >> one >> five >> fifteen;
    return one + " " + five + " " + fifteen;
}

Memory memory()
{
    Memory m;
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        // A prefix test; stol skips the blanks after the tag and stops at " kB".
        if (line.rfind("VmRSS:", 0) == 0)
            m.rssKb = std::stol(line.substr(6));
        else if (line.rfind("VmHWM:", 0) == 0)
            m.hwmKb = std::stol(line.substr(6));
    }
    return m;
}

void resetMemory()
{
    // Widgets deleted with deleteLater() are only freed here; benchmarks
    // without an application object have none.
    if (QCoreApplication::instance())
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    malloc_trim(0);
    // Writing 5 to clear_refs resets the peak (VmHWM) to the current RSS.
    std::ofstream("/proc/self/clear_refs") << "5";
}

std::vector<int> parseList(const char *text)
{
    std::vector<int> values;
    for (const QString &part : QString(text).split(',', Qt::SkipEmptyParts))
        if (part.toInt() > 0)
            values.push_back(part.toInt());
    return values;
}

} // namespace bench
