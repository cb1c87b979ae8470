#include "Processes.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/types.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <thread>

namespace platform {

namespace {

// A /proc entry name that is all digits, as a pid; 0 otherwise.
std::uint32_t pidOfEntry(const char *name)
{
    if (*name == '\0')
        return 0;
    std::uint64_t value = 0;
    for (const char *c = name; *c; ++c) {
        if (*c < '0' || *c > '9')
            return 0;
        value = value * 10 + static_cast<std::uint64_t>(*c - '0');
        if (value > 0xFFFFFFFFu)
            return 0;
    }
    return static_cast<std::uint32_t>(value);
}

// The whole of /proc/<pid>/<name>; false when it cannot be read. Plain reads:
// a process that ends while its file is read fails the read (ESRCH), which a
// file stream would throw out of.
bool readProcFile(std::uint32_t pid, const char *name, std::string &content)
{
    const std::string path = "/proc/" + std::to_string(pid) + "/" + name;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    content.clear();
    char buffer[1024];
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof(buffer));
        if (got > 0) {
            content.append(buffer, static_cast<std::size_t>(got));
        } else if (got == 0) {
            break;
        } else if (errno != EINTR) {
            ::close(fd);
            return false;
        }
    }
    ::close(fd);
    return true;
}

struct StatFields
{
    char state = '?';
    std::uint32_t parentPid = 0;
    std::uint32_t group = 0;
    std::uint64_t startTime = 0;
};

// The next field of a stat line as a number; false at its end or on a field that is not one.
bool nextNumber(const char *&at, const char *end, std::uint64_t &value)
{
    while (at < end && *at == ' ')
        ++at;
    if (at == end || *at < '0' || *at > '9')
        return false;
    value = 0;
    for (; at < end && *at >= '0' && *at <= '9'; ++at)
        value = value * 10 + static_cast<std::uint64_t>(*at - '0');
    return true;
}

// State, parent id, process group and start time from /proc/<pid>/stat. The
// command name in parentheses may itself hold blanks and ')', so the fields
// are read after the last ')': state, ppid, pgrp, then 16 more up to starttime.
// A walk reads one of these for every process of the system at each level.
bool readStat(std::uint32_t pid, StatFields &fields)
{
    std::string stat;
    if (!readProcFile(pid, "stat", stat))
        return false;
    const std::string::size_type close = stat.rfind(')');
    if (close == std::string::npos || close + 3 >= stat.size())
        return false;
    const char *at = stat.data() + close + 2;
    const char *const end = stat.data() + stat.size();
    fields.state = *at++;
    std::uint64_t ppid = 0;
    std::uint64_t group = 0;
    if (!nextNumber(at, end, ppid) || !nextNumber(at, end, group))
        return false;
    fields.parentPid = static_cast<std::uint32_t>(ppid);
    fields.group = static_cast<std::uint32_t>(group);
    // Fields that may be negative (tty_nr, tpgid, priority, nice) are passed over as words.
    for (int i = 0; i < 16; ++i) {
        while (at < end && *at == ' ')
            ++at;
        while (at < end && *at != ' ')
            ++at;
    }
    std::uint64_t start = 0;
    // Shifted by one so that a start at tick 0 still reads as known.
    fields.startTime = nextNumber(at, end, start) ? start + 1 : 0;
    return true;
}

bool isStopped(char state)
{
    return state == 'T' || state == 't' || state == 'Z' || state == 'X';
}

bool isSignallable(std::uint32_t pid)
{
    // Never signal a process group (0) or every process (-1 after the cast).
    return pid != 0 && pid <= 0x7FFFFFFFu;
}

// A descriptor that stays bound to the process its pid names when it is
// opened, whatever takes the pid over later; -1 when it cannot be had.
#if defined(SYS_pidfd_open) && defined(SYS_pidfd_send_signal)
int openPidFd(std::uint32_t pid)
{
    return static_cast<int>(syscall(SYS_pidfd_open, static_cast<pid_t>(pid), 0));
}

bool sendThroughPidFd(int pidFd, int signal)
{
    return syscall(SYS_pidfd_send_signal, pidFd, signal, nullptr, 0) == 0;
}
#else
int openPidFd(std::uint32_t)
{
    errno = ENOSYS;
    return -1;
}

bool sendThroughPidFd(int, int)
{
    errno = ENOSYS;
    return false;
}
#endif

// Sends the signal to the process the entry names, never to a later one that
// took its pid. The process is pinned first (pidfd), then its start time read
// and compared: once they agree, the pinned process is the entry's. Where the
// kernel has no pidfds, or a sandbox refuses a pidfd call (container
// profiles differ on each), the signal goes by pid: the compare and the
// signal then leave a gap of a few system calls.
bool signalProcess(const ProcessEntry &process, int signal)
{
    if (!isSignallable(process.pid) || process.creationTime == 0)
        return false;
    const int pidFd = openPidFd(process.pid);
    if (pidFd < 0 && errno == ESRCH)
        return false; // ended
    StatFields fields;
    const bool same = readStat(process.pid, fields) && fields.startTime == process.creationTime;
    bool sent = false;
    if (same) {
        bool byPid = pidFd < 0;
        if (!byPid) {
            sent = sendThroughPidFd(pidFd, signal);
            byPid = !sent && (errno == ENOSYS || errno == EPERM);
        }
        if (byPid)
            sent = kill(static_cast<pid_t>(process.pid), signal) == 0;
    }
    if (pidFd >= 0)
        ::close(pidFd);
    return sent;
}

} // namespace

ProcessList processSnapshot(const std::vector<std::uint32_t> &)
{
    // /proc gives every start time with the parent id.
    return processSnapshot();
}

ProcessList processSnapshot()
{
    std::vector<ProcessEntry> entries;
    DIR *proc = opendir("/proc");
    if (!proc)
        return entries;
    while (const dirent *entry = readdir(proc)) {
        const std::uint32_t pid = pidOfEntry(entry->d_name);
        if (pid == 0)
            continue;
        StatFields fields;
        // A process that ended since the listing is left out.
        if (!readStat(pid, fields))
            continue;
        ProcessEntry process;
        process.pid = pid;
        process.parentPid = fields.parentPid;
        process.creationTime = fields.startTime;
        entries.push_back(process);
    }
    closedir(proc);
    return entries;
}

std::string processBaseName(std::uint32_t pid)
{
    std::string comm;
    if (pid == 0 || !readProcFile(pid, "comm", comm))
        return {};
    return comm.substr(0, comm.find('\n'));
}

void terminateProcess(const ProcessEntry &process)
{
    signalProcess(process, SIGKILL);
}

void holdProcesses(const ProcessList &processes)
{
    std::vector<std::uint32_t> pending;
    for (const ProcessEntry &process : processes) {
        // Most of a run stands already, held with its group: a signal to each
        // of its processes would only make the system wake it.
        StatFields fields;
        if (readStat(process.pid, fields) && fields.startTime == process.creationTime && isStopped(fields.state))
            continue;
        if (signalProcess(process, SIGSTOP))
            pending.push_back(process.pid);
    }
    // SIGSTOP lands when the process next leaves the kernel: a fork under way
    // finishes first, and its child must be listed by the next snapshot. A
    // process stuck in uninterruptible sleep is not waited for long.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(200);
    while (!pending.empty() && std::chrono::steady_clock::now() < deadline) {
        std::vector<std::uint32_t> running;
        for (const std::uint32_t pid : pending) {
            StatFields fields;
            if (readStat(pid, fields) && !isStopped(fields.state))
                running.push_back(pid);
        }
        pending.swap(running);
        if (!pending.empty())
            std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
}

ProcessList outsideGroup(const ProcessList &processes, std::uint32_t group)
{
    ProcessList outside;
    for (const ProcessEntry &process : processes) {
        StatFields fields;
        if (readStat(process.pid, fields) && fields.startTime == process.creationTime && fields.group != group)
            outside.push_back(process);
    }
    return outside;
}

} // namespace platform
