/*
 * Decides from the desktop's light-theme setting whether the application switches to a dark look,
 * and applies that look as Fusion style, a dark palette and a tool-tip style sheet, in that order.
 */
#include "Theme.h"

#include "Desktop.h"

#include <QApplication>
#include <QColor>
#include <QStyleFactory>

namespace theme {

const char *const toolTipStyleSheet =
    "QToolTip { color: #ffffff; background-color: #2a82da; border: 1px solid white; }";

bool useDarkTheme(const QVariant &appsUseLightTheme)
{
    // Only a value equal to the integer 0 selects dark: 1 gives false, and an invalid QVariant,
    // when the setting is missing, compares unequal and also gives false.
    return appsUseLightTheme == QVariant(0);
}

QPalette darkPalette()
{
    const QColor grey(45, 45, 45);
    const QColor disabled(127, 127, 127);
    const QColor blue(42, 130, 218);

    QPalette palette;
    palette.setColor(QPalette::Window, grey);
    palette.setColor(QPalette::WindowText, Qt::white);
    palette.setColor(QPalette::Base, QColor(18, 18, 18));
    palette.setColor(QPalette::AlternateBase, grey);
    // Both white on purpose: tool tips take their colours from the style sheet.
    palette.setColor(QPalette::ToolTipBase, Qt::white);
    palette.setColor(QPalette::ToolTipText, Qt::white);
    palette.setColor(QPalette::Text, Qt::white);
    palette.setColor(QPalette::Disabled, QPalette::Text, disabled);
    palette.setColor(QPalette::Button, grey);
    palette.setColor(QPalette::ButtonText, Qt::white);
    palette.setColor(QPalette::Disabled, QPalette::ButtonText, disabled);
    palette.setColor(QPalette::BrightText, Qt::red);
    palette.setColor(QPalette::Link, blue);
    palette.setColor(QPalette::Highlight, blue);
    palette.setColor(QPalette::HighlightedText, Qt::black);
    palette.setColor(QPalette::Disabled, QPalette::HighlightedText, disabled);
    return palette;
}

void applyDarkTheme(QApplication &app)
{
    QApplication::setStyle(QStyleFactory::create("Fusion"));
    // Built after the style change, so it starts from the Fusion palette.
    app.setPalette(darkPalette());
    app.setStyleSheet(toolTipStyleSheet);
}

bool applyDesktopTheme(QApplication &app)
{
    // On false the application keeps its default style and palette untouched.
    if (!useDarkTheme(platform::appsUseLightTheme()))
        return false;
    applyDarkTheme(app);
    return true;
}

} // namespace theme
