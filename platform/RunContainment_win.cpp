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

void RunContainment::hold()
{
}

ProcessList RunContainment::endedOneByOne(const ProcessList &selection) const
{
    return selection;
}

void RunContainment::terminate()
{
    // A job's processes start theirs inside it, so this reaches them all.
    if (job)
        TerminateJobObject(job, 0);
}

void RunContainment::waitForEnd(int timeoutMs)
{
    if (!job)
        return;
    // TerminateJobObject returns before its processes have gone.
    const ULONGLONG deadline = GetTickCount64() + static_cast<ULONGLONG>(timeoutMs > 0 ? timeoutMs : 0);
    for (;;) {
        JOBOBJECT_BASIC_ACCOUNTING_INFORMATION accounting = {};
        if (!QueryInformationJobObject(job, JobObjectBasicAccountingInformation, &accounting, sizeof(accounting),
                                       nullptr)
            || accounting.ActiveProcesses == 0 || GetTickCount64() >= deadline)
            return;
        Sleep(5);
    }
}

} // namespace platform
