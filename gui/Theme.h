#pragma once

#include <QPalette>
#include <QVariant>

class QApplication;

namespace theme {

// The desktop asks for the dark theme exactly when its light-theme value equals 0;
// a missing (invalid) value never does.
bool useDarkTheme(const QVariant &appsUseLightTheme);

// The dark palette, built over the application's palette as it stands.
QPalette darkPalette();

// The tool-tip style sheet of the dark theme.
extern const char *const toolTipStyleSheet;

// Fusion style, dark palette and tool-tip style sheet, in that order.
void applyDarkTheme(QApplication &app);

// At start-up: the dark theme when the desktop's setting asks for it. True when applied.
bool applyDesktopTheme(QApplication &app);

} // namespace theme
