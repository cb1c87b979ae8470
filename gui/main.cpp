#include "Desktop.h"
#include "MainWindow.h"
#include "Theme.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);

    // Read once: a later change of the desktop setting waits for the next start.
    if (theme::useDarkTheme(platform::appsUseLightTheme()))
        theme::applyDarkTheme(app);

    MainWindow window;
    window.show();
    return app.exec();
}
