#include "Desktop.h"

#include <QDir>
#include <QProcess>
#include <QStringList>

namespace platform {

QVariant appsUseLightTheme()
{
    // No desktop setting of that kind here: the default look stays.
    return QVariant();
}

void openInEditor(const QString &path)
{
    // The desktop's handler for the file; the path is passed as one argument,
    // never through a shell. A failed start is silent.
    QProcess::startDetached(QStringLiteral("xdg-open"), QStringList{path});
}

QString profileDirectory()
{
    const QString profile = qEnvironmentVariable("USERPROFILE");
    if (!profile.isEmpty())
        // "/" is the native separator here, so fromNativeSeparators would leave backslashes.
        return QString(profile).replace(QLatin1Char('\\'), QLatin1Char('/'));
    return QDir::homePath();
}

} // namespace platform
