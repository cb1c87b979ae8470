#include "TestMain.h"

#include <QDir>

namespace testsupport {

void useProfile(const QString &dir)
{
    qputenv("HOME", QDir::toNativeSeparators(dir).toLocal8Bit());
    qputenv("USERPROFILE", QDir::toNativeSeparators(dir).toLocal8Bit());
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
}

} // namespace testsupport
