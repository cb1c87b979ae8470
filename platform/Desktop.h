#pragma once

#include <QString>
#include <QVariant>

// What the program asks of the desktop: the theme setting, the external
// editor and the user's profile directory.
namespace platform {

// The "AppsUseLightTheme" setting of the desktop; an invalid variant when there is none.
QVariant appsUseLightTheme();

// Opens a file in the external text editor, detached; every failure is silent.
void openInEditor(const QString &path);

// The user's profile directory with forward slashes: USERPROFILE when set, else the home directory.
QString profileDirectory();

} // namespace platform
