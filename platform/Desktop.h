#pragma once

#include <QString>
#include <QVariant>

#include <functional>

class QObject;

// What the program asks of the desktop: the theme setting, the external
// editor, the program for a file's type and the user's profile directory.
namespace platform {

// The "AppsUseLightTheme" setting of the desktop; an invalid variant when there is none.
QVariant appsUseLightTheme();

// Why a file could not be opened, in a few words.
using OpenFailure = std::function<void(const QString &reason)>;

// Opens a file in the external text editor and returns at once, without
// waiting for the editor. A failure reaches `failed`: during the call, or
// later when it shows only once the desktop's opener has ended. `context`
// owns what watches the opener; once it is gone, no failure is reported.
void openInEditor(const QString &path, QObject *context, const OpenFailure &failed);

// Opens a file with the desktop's program for its type, as openInEditor does.
void openFile(const QString &path, QObject *context, const OpenFailure &failed);

// The user's profile directory with forward slashes: USERPROFILE when set, else the home directory.
QString profileDirectory();

} // namespace platform
