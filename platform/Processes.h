#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Listing, naming and ending processes: the Win32 tool-help snapshot, PSAPI and
// TerminateProcess on Windows; /proc and signals elsewhere. Standard library only.
namespace platform {

struct ProcessEntry
{
    std::uint32_t pid = 0;
    std::uint32_t parentPid = 0;
    // When the process was created, in the system's own units (FILETIME ticks on
    // Windows, clock ticks since boot here), only ever compared with another
    // entry's; 0 when it cannot be read.
    std::uint64_t creationTime = 0;
};

// One snapshot of every process, in snapshot order; empty when none can be taken.
std::vector<ProcessEntry> processSnapshot();

// The base name of a process's executable ("python.exe"); empty when it cannot be read.
std::string processBaseName(std::uint32_t pid);

// Ends a process (exit code 0 on Windows); a process that cannot be opened is skipped.
void terminateProcess(std::uint32_t pid);

// Stops the processes where the system can (SIGSTOP), so that they start
// nothing more before they are ended, and returns once they have stopped (or
// after a short bounded wait). Nothing on Windows: there a run's job object
// holds everything its processes start.
void holdProcesses(const std::vector<std::uint32_t> &pids);

} // namespace platform
