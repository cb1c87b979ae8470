#include "RunProcess.h"

RunProcess::RunProcess(QObject *parent) : QProcess(parent) {}

void RunProcess::enterContainment()
{
    // The group was made in the child before exec, and start() has waited for the exec.
    if (state() != QProcess::NotRunning)
        containment.setGroup(static_cast<std::uint32_t>(processId()));
}

void RunProcess::setupChildProcess()
{
    platform::RunContainment::leadOwnGroup();
}
