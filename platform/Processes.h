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
    // entry's; 0 when it cannot be read. With the pid, it names one process:
    // a pid is taken again once its process has ended.
    std::uint64_t creationTime = 0;
};

using ProcessList = std::vector<ProcessEntry>;

// One snapshot of every process, in snapshot order; empty when none can be taken.
ProcessList processSnapshot();

// The same, with the creation times that finding the children of `parents`
// needs: theirs and those of the processes that name one of them as parent.
// Others may be left unknown, as Windows has to open each process to read it.
ProcessList processSnapshot(const std::vector<std::uint32_t> &parents);

// The base name of a process's executable ("python.exe"); empty when it cannot be read.
std::string processBaseName(std::uint32_t pid);

// Ends the process that the entry names (exit code 0 on Windows), and only it:
// the process is opened by its pid, then its creation time is compared with
// the entry's, so that a pid that another program took over since the
// snapshot is left alone. A process that cannot be opened, whose time differs
// or whose entry has no time, is skipped.
void terminateProcess(const ProcessEntry &process);

// Stops the processes where the system can (SIGSTOP), each only when it is
// still the one its entry names, so that they start nothing more before they
// are ended; returns once they have stopped (or after a short bounded wait).
// Nothing on Windows: there a run's job object holds everything its processes start.
void holdProcesses(const ProcessList &processes);

#ifndef _WIN32
// The processes of the list that a signal to process group `group` does not
// reach: those of another group, as a process that made a session of its own
// is. Processes that have ended are left out.
ProcessList outsideGroup(const ProcessList &processes, std::uint32_t group);
#endif

} // namespace platform
