#include "RunContainment.h"

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

namespace platform {

RunContainment::RunContainment()
{
    // No limits: processes of the run are only kept together. Without a job
    // (CreateJobObject failed) the run goes on uncontained.
    job = CreateJobObjectW(nullptr, nullptr);
}

RunContainment::~RunContainment()
{
    if (job)
        CloseHandle(job);
}

bool RunContainment::admit(void *process, void *thread)
{
    const bool admitted = job && process && AssignProcessToJobObject(job, process);
    if (thread)
        ResumeThread(thread);
    return admitted;
}

void RunContainment::terminate()
{
    // A job's processes start theirs inside it, so this reaches them all.
    if (job)
        TerminateJobObject(job, 0);
}

} // namespace platform
