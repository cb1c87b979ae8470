/*
 * Prepares each test program's environment: a private home directory, the offscreen platform by
 * default, and a check for wine that decides which Windows settings tests may change.
 */
#include "TestMain.h"

#include <QDir>

#ifdef Q_OS_WIN
#include <windows.h>
#endif

namespace testsupport {

void useProfile(const QString &dir)
{
    qputenv("HOME", QDir::toNativeSeparators(dir).toLocal8Bit());
    qputenv("USERPROFILE", QDir::toNativeSeparators(dir).toLocal8Bit());
    // Set only when empty, so a platform chosen by whoever runs the tests still applies.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
}

bool runsUnderWine()
{
#ifdef Q_OS_WIN
    // Wine's own export, which Windows's ntdll does not have.
    const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    return ntdll && GetProcAddress(ntdll, "wine_get_version");
#else
    return false;
#endif
}

} // namespace testsupport
