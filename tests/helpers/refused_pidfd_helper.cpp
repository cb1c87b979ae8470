// Ends or stops a process through the process layer from inside a sandbox
// that refuses one of the pidfd calls, as a container's seccomp profile may:
// the call fails with the given error and every other call goes through.
//
// Arguments: call (pidfd_open or pidfd_send_signal), error (EPERM or ENOSYS),
// action (terminate or hold), pid, creation time of the process's entry.
// Exit status: 0 once the action returned, 2 on wrong arguments, 3 when the
// sandbox cannot be set up, 4 when it does not refuse the call as asked.

#include "Processes.h"

#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <cstring>

#if defined(__x86_64__)
#define HELPER_AUDIT_ARCH AUDIT_ARCH_X86_64
#elif defined(__aarch64__)
#define HELPER_AUDIT_ARCH AUDIT_ARCH_AARCH64
#endif

int main(int argc, char *argv[])
{
#if !defined(HELPER_AUDIT_ARCH) || !defined(SYS_pidfd_open) || !defined(SYS_pidfd_send_signal)
    (void)argc;
    (void)argv;
    return 3;
#else
    if (argc != 6)
        return 2;
    long call = -1;
    if (std::strcmp(argv[1], "pidfd_open") == 0)
        call = SYS_pidfd_open;
    else if (std::strcmp(argv[1], "pidfd_send_signal") == 0)
        call = SYS_pidfd_send_signal;
    int error = 0;
    if (std::strcmp(argv[2], "EPERM") == 0)
        error = EPERM;
    else if (std::strcmp(argv[2], "ENOSYS") == 0)
        error = ENOSYS;
    const bool terminate = std::strcmp(argv[3], "terminate") == 0;
    platform::ProcessEntry entry;
    entry.pid = static_cast<std::uint32_t>(std::strtoul(argv[4], nullptr, 10));
    entry.creationTime = std::strtoull(argv[5], nullptr, 10);
    if (call < 0 || error == 0 || (!terminate && std::strcmp(argv[3], "hold") != 0) || entry.pid <= 1)
        return 2;

    // A call of another architecture's numbering is let through: the number
    // compared is only this one's.
    sock_filter filter[] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, HELPER_AUDIT_ARCH, 0, 3),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, static_cast<unsigned>(call), 0, 1),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | (static_cast<unsigned>(error) & SECCOMP_RET_DATA)),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
    };
    sock_fprog program = {};
    program.len = static_cast<unsigned short>(sizeof(filter) / sizeof(filter[0]));
    program.filter = filter;
    if (prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0 || prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) != 0)
        return 3;

    // Without the filter, either call fails here with EBADF or EINVAL instead.
    errno = 0;
    if (call == SYS_pidfd_open)
        syscall(SYS_pidfd_open, -1, 0);
    else
        syscall(SYS_pidfd_send_signal, -1, 0, nullptr, 0);
    if (errno != error)
        return 4;

    if (terminate)
        platform::terminateProcess(entry);
    else
        platform::holdProcesses({entry});
    return 0;
#endif
}
