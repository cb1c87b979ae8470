// Keeps the end of a process from reaching its parent for a while, as a
// process stuck in the kernel would: it attaches to the process as its tracer
// and never collects it. A traced process that ends stays visible to its
// tracer alone until the tracer lets go, here by exiting.
//
// Arguments: pid, milliseconds to hold. Prints "held" once attached.
// Exit status: 0 after the time, 1 when it cannot attach, 2 on wrong arguments.

#include <sys/ptrace.h>
#include <sys/types.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

int main(int argc, char *argv[])
{
    if (argc != 3)
        return 2;
    const auto pid = static_cast<pid_t>(std::atol(argv[1]));
    const long ms = std::atol(argv[2]);
    if (pid <= 1 || ms <= 0)
        return 2;
    // Seized, not attached: the process runs on undisturbed.
    if (ptrace(PTRACE_SEIZE, pid, nullptr, nullptr) != 0)
        return 1;
    std::printf("held\n");
    std::fflush(stdout);
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    return 0;
}
