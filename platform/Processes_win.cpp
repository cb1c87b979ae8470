#include "Processes.h"

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
// windows.h first: the tool-help and PSAPI headers build on its types.
#include <psapi.h>
#include <tlhelp32.h>

#include <algorithm>

namespace platform {

namespace {

std::uint64_t creationTimeOf(HANDLE handle)
{
    FILETIME creation = {};
    FILETIME exit = {};
    FILETIME kernel = {};
    FILETIME user = {};
    if (!GetProcessTimes(handle, &creation, &exit, &kernel, &user))
        return 0;
    return (static_cast<std::uint64_t>(creation.dwHighDateTime) << 32) | creation.dwLowDateTime;
}

// 0 when the process cannot be opened (it ended, or belongs to the system).
std::uint64_t creationTimeOf(DWORD pid)
{
    HANDLE handle = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid);
    if (!handle)
        return 0;
    const std::uint64_t time = creationTimeOf(handle);
    CloseHandle(handle);
    return time;
}

// The snapshot, with the creation times of the entries that `wanted` accepts.
template <typename Wanted>
ProcessList snapshot(const Wanted &wanted)
{
    ProcessList entries;
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE)
        return entries;
    PROCESSENTRY32 entry;
    entry.dwSize = sizeof(PROCESSENTRY32);
    if (Process32First(snapshot, &entry)) {
        do {
            ProcessEntry process;
            process.pid = entry.th32ProcessID;
            process.parentPid = entry.th32ParentProcessID;
            // A parent id can outlive its process and name a later one that
            // reuses the pid: creation times tell them apart.
            if (wanted(process))
                process.creationTime = creationTimeOf(entry.th32ProcessID);
            entries.push_back(process);
        } while (Process32Next(snapshot, &entry));
    }
    CloseHandle(snapshot);
    return entries;
}

} // namespace

ProcessList processSnapshot()
{
    return snapshot([](const ProcessEntry &) { return true; });
}

ProcessList processSnapshot(const std::vector<std::uint32_t> &parents)
{
    // Opening every process of the system for its time is what a snapshot costs
    // most; only the parents and their children need one.
    std::vector<std::uint32_t> sorted = parents;
    std::sort(sorted.begin(), sorted.end());
    const auto among = [&sorted](std::uint32_t pid) { return std::binary_search(sorted.begin(), sorted.end(), pid); };
    return snapshot([&among](const ProcessEntry &process) { return among(process.pid) || among(process.parentPid); });
}

std::string processBaseName(std::uint32_t pid)
{
    HANDLE handle = OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, FALSE, pid);
    if (!handle)
        return {};
    char buffer[260] = {};
    const DWORD length = GetModuleBaseNameA(handle, nullptr, buffer, sizeof(buffer));
    CloseHandle(handle);
    if (length == 0)
        return {};
    return std::string(buffer);
}

void terminateProcess(const ProcessEntry &process)
{
    if (process.creationTime == 0)
        return;
    HANDLE handle =
        OpenProcess(SYNCHRONIZE | PROCESS_TERMINATE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE, process.pid);
    if (!handle)
        return;
    // The handle holds the process it opened: once the times agree, it is the
    // entry's, and the pid cannot pass to another program before it is ended.
    if (creationTimeOf(handle) == process.creationTime)
        TerminateProcess(handle, 0);
    CloseHandle(handle);
}

void holdProcesses(const ProcessList &)
{
    // Nothing to do: the run's job object holds whatever its processes start.
}

} // namespace platform
