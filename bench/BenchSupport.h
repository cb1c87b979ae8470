// Helpers every benchmark shares: the machine's load and the process's memory.
#pragma once

#include <string>
#include <vector>

namespace bench {

// The machine is shared: the load average goes with the figures.
std::string loadAverage();

struct Memory
{
    long rssKb = 0;
    long hwmKb = 0;
};

// Resident size and its peak (VmRSS, VmHWM) now.
Memory memory();

// Lets go of what the previous case held and restarts the peak (VmHWM) count.
void resetMemory();

// "N,N,..." to the positive numbers in it, in the given order.
std::vector<int> parseList(const char *text);

} // namespace bench
