#include "Desktop.h"

#include <QDir>
#include <QObject>
#include <QProcess>
#include <QStringList>

namespace platform {

namespace {

// xdg-open reports a failure only by its exit status, once it has tried the
// desktop's programs, so the window learns of it from the process's signals
// and never waits. xdg-open may itself wait for the program it started: it is
// left to end on its own, like that program, and its object goes when it ends.
void startOpener(const QString &path, QObject *context, const OpenFailure &failed)
{
    auto *opener = new QProcess();
    // What it says reaches the terminal, as a detached start's would.
    opener->setProcessChannelMode(QProcess::ForwardedChannels);
    opener->setStandardInputFile(QProcess::nullDevice());
    // Connected through `context`: the report goes with it.
    QObject::connect(opener, &QProcess::errorOccurred, context, [failed](QProcess::ProcessError error) {
        if (error != QProcess::FailedToStart)
            return;
        failed(QStringLiteral("xdg-open cannot be started"));
    });
    QObject::connect(opener, QOverload<int, QProcess::ExitStatus>::of(&QProcess::finished), context,
                     [failed](int code, QProcess::ExitStatus status) {
                         if (status != QProcess::NormalExit)
                             failed(QStringLiteral("xdg-open crashed"));
                         else if (code == 2)
                             failed(QStringLiteral("it does not exist"));
                         else if (code != 0)
                             failed(QStringLiteral("xdg-open could not open it (status %1)").arg(code));
                     });
    QObject::connect(opener, &QProcess::errorOccurred, opener, [opener](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart)
            opener->deleteLater();
    });
    QObject::connect(opener, QOverload<int, QProcess::ExitStatus>::of(&QProcess::finished), opener,
                     &QObject::deleteLater);
    // The path is one argument, never read by a shell.
    opener->start(QStringLiteral("xdg-open"), QStringList{path});
}

} // namespace

QVariant appsUseLightTheme()
{
    // No desktop setting of that kind here: the default look stays.
    return QVariant();
}

void openInEditor(const QString &path, QObject *context, const OpenFailure &failed)
{
    // The desktop's handler for the file.
    startOpener(path, context, failed);
}

void openFile(const QString &path, QObject *context, const OpenFailure &failed)
{
    startOpener(path, context, failed);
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
