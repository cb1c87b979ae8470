// The Windows side of the stand-in solver (tests/support/TestSolver): what a
// POSIX shell does by itself, a batch file asks of this program.
//
// Run under its own name, it takes a command:
//   report ARGS...          prints "argc=N", "arg=[first]" and "cwd=DIR" lines
//   cat FILE                copies FILE to standard output
//   print HEX               writes the bytes HEX to standard output
//   stderr COUNT HEX        writes the bytes HEX to standard error COUNT times
//   sleep MS                sleeps
//   waitfor FILE            returns once FILE exists
//   recordparent PIDS LABEL records its parent's pid (the batch's cmd.exe)
//   spawn PIDS LABEL NAME [CLABEL CNAME]...
//                           starts the copy NAME of its own directory as a
//                           process of the tree (below) and returns at once.
//                           The copy becomes a child of the batch's cmd.exe,
//                           as with cmd's own "start", which under wine goes
//                           through a start.exe that leaves the copy orphaned.
//   detach PIDS LABEL NAME  like spawn, asking to break away from the job of
//                           the batch's cmd.exe, and without it when refused
//   holdfile PIDS LABEL NAME FILE
//                           like spawn, the copy holding FILE open (-h)
//   orphan PIDS LABEL NAME  starts the copy NAME as its own child and ends,
//                           leaving it without a parent
// Run as a copy under another name (python.exe, tee.exe, worker.exe), it is a
// process of the run's tree:
//   [-t MS] [-h FILE] PIDS LABEL [CLABEL CNAME]...
// opens FILE when given, sharing reading and writing but not its deletion,
// records its own pid, starts each copy CNAME of its own directory as
// "CNAME PIDS CLABEL", and sleeps until it is ended, or for MS when given (a
// few minutes at most, so that a failed test leaves nothing behind for long).
// Recorded pids are lines "LABEL PID" appended to the file PIDS. Paths and
// texts go out in code page 1252, as the run panel reads them.
//
// Run as a copy named editor.exe or notepad++.exe, it stands in for a text
// editor: it appends its argument count and then each argument, one a line in
// UTF-8, to calls.log in its own directory, and exits.

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#include <shellapi.h>
#include <tlhelp32.h>

#include <string>
#include <vector>

namespace {

constexpr DWORD lifetimeMs = 180000;
const wchar_t *const commandName = L"solver_helper.exe";

std::string toCp1252(const std::wstring &text)
{
    if (text.empty())
        return std::string();
    const int size = WideCharToMultiByte(1252, 0, text.c_str(), static_cast<int>(text.size()), nullptr, 0,
                                         nullptr, nullptr);
    std::string result(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(1252, 0, text.c_str(), static_cast<int>(text.size()), &result[0], size, nullptr,
                        nullptr);
    return result;
}

void writeAll(DWORD which, const std::string &bytes)
{
    HANDLE out = GetStdHandle(which);
    std::size_t done = 0;
    while (done < bytes.size()) {
        DWORD written = 0;
        if (!WriteFile(out, bytes.data() + done, static_cast<DWORD>(bytes.size() - done), &written, nullptr)
            || written == 0)
            return;
        done += written;
    }
}

std::string toUtf8(const std::wstring &text)
{
    if (text.empty())
        return std::string();
    const int size = WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), nullptr, 0,
                                         nullptr, nullptr);
    std::string result(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), &result[0], size, nullptr,
                        nullptr);
    return result;
}

std::string fromHex(const std::wstring &hex)
{
    std::string bytes;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
        bytes += static_cast<char>(std::stoi(std::wstring(hex, i, 2), nullptr, 16));
    return bytes;
}

// Appends one line; the copies of a tree record at the same time.
void record(const std::wstring &pidsFile, const std::wstring &label, DWORD pid)
{
    const std::string line = toCp1252(label) + " " + std::to_string(pid) + "\n";
    for (int attempt = 0; attempt < 200; ++attempt) {
        HANDLE file = CreateFileW(pidsFile.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ, nullptr, OPEN_ALWAYS,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file != INVALID_HANDLE_VALUE) {
            DWORD written = 0;
            WriteFile(file, line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
            CloseHandle(file);
            return;
        }
        Sleep(10);
    }
}

DWORD parentPid()
{
    const DWORD self = GetCurrentProcessId();
    DWORD parent = 0;
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE)
        return 0;
    PROCESSENTRY32W entry;
    entry.dwSize = sizeof(entry);
    for (BOOL more = Process32FirstW(snapshot, &entry); more; more = Process32NextW(snapshot, &entry)) {
        if (entry.th32ProcessID == self)
            parent = entry.th32ParentProcessID;
    }
    CloseHandle(snapshot);
    return parent;
}

std::wstring ownPath()
{
    wchar_t buffer[MAX_PATH] = {};
    const DWORD length = GetModuleFileNameW(nullptr, buffer, MAX_PATH);
    return std::wstring(buffer, length);
}

std::wstring directoryOf(const std::wstring &path)
{
    const auto slash = path.find_last_of(L"\\/");
    return slash == std::wstring::npos ? std::wstring() : path.substr(0, slash);
}

std::wstring baseName(const std::wstring &path)
{
    const auto slash = path.find_last_of(L"\\/");
    return slash == std::wstring::npos ? path : path.substr(slash + 1);
}

// Starts a copy with the given arguments, as a child of parent when given.
bool startCopy(const std::wstring &program, const std::vector<std::wstring> &arguments, HANDLE parent = nullptr,
               DWORD flags = 0)
{
    std::wstring commandLine = L"\"" + program + L"\"";
    for (const std::wstring &argument : arguments)
        commandLine += L" \"" + argument + L"\"";
    STARTUPINFOEXW startup = {};
    startup.StartupInfo.cb = sizeof(startup);
    std::vector<char> attributes;
    if (parent) {
        SIZE_T size = 0;
        InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
        attributes.resize(size);
        startup.lpAttributeList = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(attributes.data());
        if (!InitializeProcThreadAttributeList(startup.lpAttributeList, 1, 0, &size)
            || !UpdateProcThreadAttribute(startup.lpAttributeList, 0, PROC_THREAD_ATTRIBUTE_PARENT_PROCESS,
                                          &parent, sizeof(parent), nullptr, nullptr))
            return false;
        flags |= EXTENDED_STARTUPINFO_PRESENT;
    }
    PROCESS_INFORMATION info = {};
    const bool started = CreateProcessW(program.c_str(), &commandLine[0], nullptr, nullptr, FALSE, flags,
                                        nullptr, nullptr, &startup.StartupInfo, &info);
    if (parent)
        DeleteProcThreadAttributeList(startup.lpAttributeList);
    if (!started)
        return false;
    CloseHandle(info.hThread);
    CloseHandle(info.hProcess);
    return true;
}

int treeProcess(std::vector<std::wstring> args)
{
    DWORD lifetime = lifetimeMs;
    if (args.size() > 2 && args[1] == L"-t") {
        lifetime = static_cast<DWORD>(std::stoul(args[2]));
        args.erase(args.begin() + 1, args.begin() + 3);
    }
    if (args.size() > 2 && args[1] == L"-h") {
        // Left open until the process ends.
        if (CreateFileW(args[2].c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                        FILE_ATTRIBUTE_NORMAL, nullptr)
            == INVALID_HANDLE_VALUE)
            return 1;
        args.erase(args.begin() + 1, args.begin() + 3);
    }
    if (args.size() < 3)
        return 2;
    record(args[1], args[2], GetCurrentProcessId());
    const std::wstring directory = directoryOf(ownPath());
    for (std::size_t i = 3; i + 1 < args.size(); i += 2)
        startCopy(directory + L"\\" + args[i + 1], {args[1], args[i]});
    Sleep(lifetime);
    // Not 0, which Kill's terminations give.
    return 7;
}

int editor(const std::vector<std::wstring> &args)
{
    std::string text = std::to_string(args.size() - 1) + "\n";
    for (std::size_t i = 1; i < args.size(); ++i)
        text += toUtf8(args[i]) + "\n";
    const std::wstring log = directoryOf(ownPath()) + L"\\calls.log";
    HANDLE file = CreateFileW(log.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ, nullptr, OPEN_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return 1;
    DWORD written = 0;
    WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
    CloseHandle(file);
    return 0;
}

int command(const std::vector<std::wstring> &args)
{
    const std::wstring name = args.size() > 1 ? args[1] : std::wstring();
    if (name == L"report") {
        wchar_t cwd[MAX_PATH] = {};
        GetCurrentDirectoryW(MAX_PATH, cwd);
        std::string text = "argc=" + std::to_string(args.size() - 2) + "\n";
        text += "arg=[" + (args.size() > 2 ? toCp1252(args[2]) : std::string()) + "]\n";
        text += "cwd=" + toCp1252(cwd) + "\n";
        writeAll(STD_OUTPUT_HANDLE, text);
        return 0;
    }
    if (name == L"cat" && args.size() > 2) {
        HANDLE file = CreateFileW(args[2].c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file == INVALID_HANDLE_VALUE)
            return 1;
        char buffer[4096];
        DWORD read = 0;
        while (ReadFile(file, buffer, sizeof(buffer), &read, nullptr) && read > 0)
            writeAll(STD_OUTPUT_HANDLE, std::string(buffer, read));
        CloseHandle(file);
        return 0;
    }
    if (name == L"print" && args.size() > 2) {
        writeAll(STD_OUTPUT_HANDLE, fromHex(args[2]));
        return 0;
    }
    if (name == L"stderr" && args.size() > 3) {
        const std::string bytes = fromHex(args[3]);
        for (int i = std::stoi(args[2]); i > 0; --i)
            writeAll(STD_ERROR_HANDLE, bytes);
        return 0;
    }
    if (name == L"sleep" && args.size() > 2) {
        Sleep(static_cast<DWORD>(std::stoul(args[2])));
        return 0;
    }
    if (name == L"waitfor" && args.size() > 2) {
        for (DWORD waited = 0; waited < lifetimeMs; waited += 20) {
            if (GetFileAttributesW(args[2].c_str()) != INVALID_FILE_ATTRIBUTES)
                return 0;
            Sleep(20);
        }
        return 1;
    }
    if (name == L"spawn" && args.size() > 4) {
        HANDLE parent = OpenProcess(PROCESS_CREATE_PROCESS, FALSE, parentPid());
        if (!parent)
            return 1;
        // PIDS LABEL, then the children's pairs.
        std::vector<std::wstring> arguments{args[2], args[3]};
        for (std::size_t i = 5; i < args.size(); ++i)
            arguments.push_back(args[i]);
        const bool started = startCopy(directoryOf(ownPath()) + L"\\" + args[4], arguments, parent);
        CloseHandle(parent);
        return started ? 0 : 1;
    }
    if (name == L"detach" && args.size() > 4) {
        HANDLE parent = OpenProcess(PROCESS_CREATE_PROCESS, FALSE, parentPid());
        if (!parent)
            return 1;
        const std::wstring program = directoryOf(ownPath()) + L"\\" + args[4];
        const bool started =
            startCopy(program, {args[2], args[3]}, parent, CREATE_NEW_PROCESS_GROUP | CREATE_BREAKAWAY_FROM_JOB)
            || startCopy(program, {args[2], args[3]}, parent, CREATE_NEW_PROCESS_GROUP);
        CloseHandle(parent);
        return started ? 0 : 1;
    }
    if (name == L"holdfile" && args.size() > 5) {
        HANDLE parent = OpenProcess(PROCESS_CREATE_PROCESS, FALSE, parentPid());
        if (!parent)
            return 1;
        const bool started =
            startCopy(directoryOf(ownPath()) + L"\\" + args[4], {L"-h", args[5], args[2], args[3]}, parent);
        CloseHandle(parent);
        return started ? 0 : 1;
    }
    if (name == L"orphan" && args.size() > 4)
        return startCopy(directoryOf(ownPath()) + L"\\" + args[4], {args[2], args[3]}) ? 0 : 1;
    if (name == L"recordparent" && args.size() > 3) {
        record(args[2], args[3], parentPid());
        return 0;
    }
    return 2;
}

} // namespace

int main()
{
    int count = 0;
    wchar_t **list = CommandLineToArgvW(GetCommandLineW(), &count);
    std::vector<std::wstring> args;
    for (int i = 0; list && i < count; ++i)
        args.emplace_back(list[i]);
    if (list)
        LocalFree(list);
    const std::wstring name = baseName(ownPath());
    if (lstrcmpiW(name.c_str(), commandName) == 0)
        return command(args);
    if (lstrcmpiW(name.c_str(), L"editor.exe") == 0 || lstrcmpiW(name.c_str(), L"notepad++.exe") == 0)
        return editor(args);
    return treeProcess(args);
}
