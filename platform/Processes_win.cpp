#include "Processes.h"

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
// windows.h first: the tool-help and PSAPI headers build on its types.
#include <psapi.h>
#include <tlhelp32.h>

namespace platform {

namespace {

// 0 when the process cannot be opened (it ended, or belongs to the system).
std::uint64_t creationTimeOf(DWORD pid)
{
    HANDLE handle = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid);
    if (!handle)
        return 0;
    FILETIME creation = {};
    FILETIME exit = {};
    FILETIME kernel = {};
    FILETIME user = {};
    const bool read = GetProcessTimes(handle, &creation, &exit, &kernel, &user);
    CloseHandle(handle);
    if (!read)
        return 0;
    return (static_cast<std::uint64_t>(creation.dwHighDateTime) << 32) | creation.dwLowDateTime;
}

} // namespace

std::vector<ProcessEntry> processSnapshot()
{
    std::vector<ProcessEntry> entries;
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
            process.creationTime = creationTimeOf(entry.th32ProcessID);
            entries.push_back(process);
        } while (Process32Next(snapshot, &entry));
    }
    CloseHandle(snapshot);
    return entries;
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

void terminateProcess(std::uint32_t pid)
{
    HANDLE handle = OpenProcess(SYNCHRONIZE | PROCESS_TERMINATE, FALSE, pid);
    if (!handle)
        return;
    TerminateProcess(handle, 0);
    CloseHandle(handle);
}

void holdProcesses(const std::vector<std::uint32_t> &)
{
    // Nothing to do: the run's job object holds whatever its processes start.
}

} // namespace platform
