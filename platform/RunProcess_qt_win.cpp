#include "RunProcess.h"

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

RunProcess::RunProcess(QObject *parent) : QProcess(parent)
{
    // Held until it is in the run's job: nothing it starts can be outside.
    setCreateProcessArgumentsModifier(
        [](QProcess::CreateProcessArguments *arguments) { arguments->flags |= CREATE_SUSPENDED; });
}

void RunProcess::enterContainment()
{
    // On Windows, QProcess::pid() is the PROCESS_INFORMATION of the started
    // process, the one way to its main thread.
    QT_WARNING_PUSH
    QT_WARNING_DISABLE_DEPRECATED
    const Q_PID information = pid();
    QT_WARNING_POP
    if (information)
        containment.admit(information->hProcess, information->hThread);
}

void RunProcess::setupChildProcess()
{
    // Never called on Windows.
}
