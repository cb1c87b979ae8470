#include "MainWindow.h"
#include "Theme.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);

    // Read once: a later change of the desktop setting waits for the next start.
    theme::applyDesktopTheme(app);

    MainWindow window;
    window.show();
    return app.exec();
}
