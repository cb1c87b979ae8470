#include "RunContainment.h"

#include <signal.h>
#include <sys/types.h>
#include <unistd.h>

namespace platform {

RunContainment::RunContainment() = default;

RunContainment::~RunContainment() = default;

void RunContainment::leadOwnGroup()
{
    setpgid(0, 0);
}

void RunContainment::setGroup(std::uint32_t leader)
{
    // 0 and 1 would name our own group and every process; a pid past the
    // signed range would turn into either.
    group = leader > 1 && leader <= 0x7FFFFFFFu ? leader : 0;
}

void RunContainment::hold()
{
    if (group != 0)
        kill(-static_cast<pid_t>(group), SIGSTOP);
}

ProcessList RunContainment::endedOneByOne(const ProcessList &selection) const
{
    return group != 0 ? outsideGroup(selection, group) : selection;
}

void RunContainment::terminate()
{
    // The kernel restarts a fork that the signal catches half-way, so no new
    // member of the group slips through.
    if (group != 0)
        kill(-static_cast<pid_t>(group), SIGKILL);
    group = 0;
}

void RunContainment::waitForEnd(int)
{
}

} // namespace platform
