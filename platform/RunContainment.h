#pragma once

#include "Processes.h"

#include <cstdint>

// What holds every process of one solver run, so that the whole run can be
// ended however deep its processes went and whatever became of their parents:
// a job object on Windows, the run's own process group elsewhere. The run's
// first process must be in it before it can start anything.
namespace platform {

class RunContainment
{
public:
    RunContainment();
    // Lets go of the containment; ends nothing.
    ~RunContainment();
    RunContainment(const RunContainment &) = delete;
    RunContainment &operator=(const RunContainment &) = delete;

#ifdef _WIN32
    // Puts the run's process, created suspended, into the run's job and then
    // resumes its first thread (the two handles of its PROCESS_INFORMATION).
    // The thread is resumed even when the job cannot take the process; the
    // result says whether it did.
    bool admit(void *process, void *thread);
#else
    // Makes the calling process lead a process group of its own: for the run's
    // process, between fork and exec (async-signal-safe).
    static void leadOwnGroup();
    // The group that the started run's process leads: its pid.
    void setGroup(std::uint32_t leader);
#endif

    // Stops every process of the run at once where the system can (SIGSTOP
    // to the run's process group), so that none starts anything more while
    // the run's tree is walked. Nothing on Windows, where the job holds
    // whatever the run's processes start.
    void hold();

    // Of a Kill selection, in its order, the processes to end one by one
    // before terminate() ends the rest: on Windows all of them, the job
    // ending only what the walk missed; elsewhere those outside the run's
    // process group, since the group's one signal ends its members together
    // and signalling each of them in turn keeps the caller waiting on every end.
    ProcessList endedOneByOne(const ProcessList &selection) const;

    // Ends every process still in the run (exit code 0 on Windows), and
    // forgets the group here, since its id may name another group once empty.
    void terminate();

    // After terminate(): waits, at most timeoutMs, until the ended processes
    // are gone, so that no file they held open is still held. On Windows, until
    // the job has no process left; elsewhere it returns at once, as an open
    // file keeps nothing from being removed or replaced there.
    void waitForEnd(int timeoutMs);

private:
#ifdef _WIN32
    void *job = nullptr;
#else
    std::uint32_t group = 0;
#endif
};

} // namespace platform
