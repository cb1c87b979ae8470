/*
 * Tests the start-up theme helpers, the embedded images, and a MainWindow's icon, layout tree,
 * status bar, Run button, About box and Ctrl+Q quit. Tests that change the application's palette,
 * style or style sheet save them first and put them back before any comparison. A failing QCOMPARE
 * returns at once and would otherwise leave the change in place for later tests. The registry
 * value and USERPROFILE are restored the same way. Dialogs are handled by a ModalAnswerer, whose
 * failures() must be empty at the end. openFailureReachesTheStatusBar sets an OpenerStandIn to
 * fail and expects the reason in the status bar.
 */
#include "TestMain.h"

#include "Desktop.h"
#include "ExportFileLayout.h"
#include "FilesLayout.h"
#include "FilesTableWidget.h"
#include "MainWindow.h"
#include "MenuBar.h"
#include "ModalAnswerer.h"
#include "OpenerStandIn.h"
#include "ParametersLayout.h"
#include "RunLayout.h"
#include "Theme.h"

#include <QAction>
#include <QDir>
#include <QDockWidget>
#include <QFile>
#include <QHBoxLayout>
#include <QIcon>
#include <QImage>
#include <QMenuBar>
#include <QPushButton>
#include <QSettings>
#include <QSpacerItem>
#include <QStatusBar>
#include <QStyle>
#include <QTemporaryDir>
#include <QVBoxLayout>

// These declarations let the enum types serve as QTest data columns and be read back with QFETCH.
Q_DECLARE_METATYPE(QPalette::ColorGroup)
Q_DECLARE_METATYPE(QPalette::ColorRole)
Q_DECLARE_METATYPE(QIcon::Mode)

// Start-up theme, the main window's frame and its About box.
class TestWindow : public QObject
{
    Q_OBJECT

private:
    // Looks only at the menu bar's top-level actions. The text must match exactly, including the
    // '&' mnemonic, and nullptr is returned when nothing matches.
    static QAction *barAction(MainWindow &w, const QString &text)
    {
        for (QAction *action : w.menuBar()->actions())
            if (action->text() == text)
                return action;
        return nullptr;
    }

private slots:
    // Rows give the value as read for the desktop's light-theme setting. Only zero, signed or
    // unsigned, selects dark; a missing value or any other number keeps the light look.
    void darkThemeChoice_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<bool>("dark");
        QTest::newRow("value missing") << QVariant() << false;
        QTest::newRow("dark (0)") << QVariant(0) << true;
        QTest::newRow("light (1)") << QVariant(1) << false;
        QTest::newRow("other number") << QVariant(2) << false;
        QTest::newRow("unsigned 0") << QVariant(0u) << true;
#ifndef Q_OS_WIN
        // No such desktop setting here: the default look stays.
        QTest::newRow("this desktop") << platform::appsUseLightTheme() << false;
#endif
    }

    void darkThemeChoice()
    {
        QFETCH(QVariant, value);
        QFETCH(bool, dark);
        // useDarkTheme decides from the value alone, so these rows need no registry.
        QCOMPARE(theme::useDarkTheme(value), dark);
    }

    void darkTheme_data()
    {
        QTest::addColumn<QPalette::ColorGroup>("group");
        QTest::addColumn<QPalette::ColorRole>("role");
        QTest::addColumn<QColor>("colour");
        const QColor grey(45, 45, 45), mid(127, 127, 127), blue(42, 130, 218);
        const QColor white(Qt::white);
        // Every group must carry the colour the theme sets for all of them.
        const QPalette::ColorGroup all[] = {QPalette::Active, QPalette::Inactive, QPalette::Disabled};
        // Ten roles times three groups give thirty rows, each expecting the same colour in every
        // group.
        const struct
        {
            const char *name;
            QPalette::ColorRole role;
            QColor colour;
        } forAll[] = {
            {"Window", QPalette::Window, grey},
            {"WindowText", QPalette::WindowText, white},
            {"Base", QPalette::Base, QColor(18, 18, 18)},
            {"AlternateBase", QPalette::AlternateBase, grey},
            {"ToolTipBase", QPalette::ToolTipBase, white},
            {"ToolTipText", QPalette::ToolTipText, white},
            {"Button", QPalette::Button, grey},
            {"BrightText", QPalette::BrightText, QColor(Qt::red)},
            {"Link", QPalette::Link, blue},
            {"Highlight", QPalette::Highlight, blue},
        };
        // groupNames is indexed by the same g as all, so the two arrays must stay in the same
        // order.
        const char *groupNames[] = {"active", "inactive", "disabled"};
        for (const auto &row : forAll)
            for (int g = 0; g < 3; ++g)
                QTest::addRow("%s %s", groupNames[g], row.name) << all[g] << row.role << row.colour;
        // Set for all groups, then overridden for the disabled one.
        const struct
        {
            const char *name;
            QPalette::ColorRole role;
            QColor enabled;
        } greyedWhenDisabled[] = {
            {"Text", QPalette::Text, white},
            {"ButtonText", QPalette::ButtonText, white},
            {"HighlightedText", QPalette::HighlightedText, QColor(Qt::black)},
        };
        // Three roles times three groups give nine rows. The disabled group expects mid grey (127,
        // 127, 127) in place of the enabled colour.
        for (const auto &row : greyedWhenDisabled) {
            QTest::addRow("active %s", row.name) << QPalette::Active << row.role << row.enabled;
            QTest::addRow("inactive %s", row.name) << QPalette::Inactive << row.role << row.enabled;
            QTest::addRow("disabled %s", row.name) << QPalette::Disabled << row.role << mid;
        }
    }

    // Applied to the application as start-up does, then restored for the other tests.
    void darkTheme()
    {
        QFETCH(QPalette::ColorGroup, group);
        QFETCH(QPalette::ColorRole, role);
        QFETCH(QColor, colour);

        // The palette and style name are saved before applyDarkTheme changes the whole
        // application.
        const QPalette savedPalette = QApplication::palette();
        const QString savedStyle = QApplication::style()->objectName();
        theme::applyDarkTheme(*qApp);
        const QPalette palette = QApplication::palette();
        // The style sheet is read before it is cleared, since clearing it is what exposes the
        // underlying style's name.
        const QString styleSheet = qApp->styleSheet();
        // The style sheet wraps the style; without it the style itself shows.
        qApp->setStyleSheet(QString());
        const QString styleName = QApplication::style()->objectName();
        // The theme is restored before any QCOMPARE below, so a failing row still leaves the light
        // look for later tests.
        QApplication::setStyle(savedStyle);
        QApplication::setPalette(savedPalette);

        // Compared in lower case, so the check does not depend on the letter case of the style's
        // object name.
        QCOMPARE(styleName.toLower(), QString("fusion"));
        QCOMPARE(styleSheet,
                 QString("QToolTip { color: #ffffff; background-color: #2a82da; border: 1px solid white; }"));
        QCOMPARE(palette.color(group, role), colour);
        // A colour built from three components is fully opaque, so an alpha below 255 would mean
        // the theme set a different colour.
        QCOMPARE(palette.color(group, role).alpha(), 255);
    }

    // The desktop's setting, read from the registry at start-up.
    // scripts/test-windows-qt.sh seeds dark applications into its wine prefix
    // and names the value in TARVIK_SEEDED_LIGHT_THEME; under wine the test
    // also writes the other values itself, and puts back what it found.
    void desktopThemeFromRegistry_data()
    {
        // In the "as seeded" row, value and dark are placeholders. The test overwrites them from
        // TARVIK_SEEDED_LIGHT_THEME.
        QTest::addColumn<QString>("action"); // seeded, write or remove
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<bool>("dark");
        QTest::newRow("as seeded") << "seeded" << QVariant() << false;
        QTest::newRow("dark (0)") << "write" << QVariant(0) << true;
        QTest::newRow("light (1)") << "write" << QVariant(1) << false;
        QTest::newRow("value missing") << "remove" << QVariant() << false;
    }

    void desktopThemeFromRegistry()
    {
#ifndef Q_OS_WIN
        QSKIP("the desktop theme setting is a Windows registry value");
#else
        QFETCH(QString, action);
        QFETCH(QVariant, value);
        QFETCH(bool, dark);
        // A QSettings path starting with a hive name, in NativeFormat, reads and writes the
        // Windows registry key directly.
        QSettings key("HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize",
                      QSettings::NativeFormat);
        const QString name("AppsUseLightTheme");
        // The value found is kept so it can be put back afterwards. An invalid QVariant means the
        // value was absent, so removing it restores that state.
        const QVariant found = key.value(name);
        if (action == "seeded") {
            if (!qEnvironmentVariableIsSet("TARVIK_SEEDED_LIGHT_THEME"))
                QSKIP("no value was seeded: the Windows tests seed it (scripts/test-windows-qt.sh)");
            value = qEnvironmentVariableIntValue("TARVIK_SEEDED_LIGHT_THEME");
            // This follows the same rule as darkThemeChoice: only zero means dark.
            dark = value == QVariant(0);
            QCOMPARE(found, value);
        } else {
            // Writing and removing change the current user's registry, so those rows run only
            // under wine, in the tests' own prefix.
            if (!testsupport::runsUnderWine())
                QSKIP("would change this user's desktop setting; runs in the tests' own wine prefix");
            if (action == "write")
                key.setValue(name, value);
            else
                key.remove(name);
            // sync flushes the change so that appsUseLightTheme, reading the registry below,
            // already sees it.
            key.sync();
        }

        // For the "remove" row, a missing value must come back as an invalid QVariant, equal to
        // the row's empty value.
        QCOMPARE(platform::appsUseLightTheme(), value);
        const QPalette savedPalette = QApplication::palette();
        const QString savedStyle = QApplication::style()->objectName();
        // applyDesktopTheme returns whether it applied the dark theme. The palette and style sheet
        // are read before everything is restored.
        const bool applied = theme::applyDesktopTheme(*qApp);
        const QColor window = QApplication::palette().color(QPalette::Window);
        const QString styleSheet = qApp->styleSheet();
        qApp->setStyleSheet(QString());
        QApplication::setStyle(savedStyle);
        QApplication::setPalette(savedPalette);
        // The registry is restored before the comparisons, so a failing row cannot leave a changed
        // desktop setting behind.
        if (found.isValid())
            key.setValue(name, found);
        else
            key.remove(name);

        QCOMPARE(applied, dark);
        // When the theme is not dark, the window colour must equal the saved palette's, meaning
        // nothing was changed.
        QCOMPARE(window, dark ? QColor(45, 45, 45) : savedPalette.color(QPalette::Window));
        QCOMPARE(styleSheet, dark ? QString(theme::toolTipStyleSheet) : QString());
#endif
    }

    void profileDirectory_data()
    {
        // Backslashes in USERPROFILE come back as forward slashes. An unset variable falls back to
        // QDir::homePath().
        QTest::addColumn<QByteArray>("userProfile");
        QTest::addColumn<QString>("directory");
        QTest::newRow("set") << QByteArray("/home/someone") << "/home/someone";
        QTest::newRow("backslashes") << QByteArray("C:\\Users\\First Last") << "C:/Users/First Last";
        QTest::newRow("unset") << QByteArray() << QDir::homePath();
    }

    void profileDirectory()
    {
        QFETCH(QByteArray, userProfile);
        QFETCH(QString, directory);
        const QByteArray saved = qgetenv("USERPROFILE");
        // A null QByteArray marks the "unset" row. An empty but set variable would be a different
        // case.
        if (userProfile.isNull())
            qunsetenv("USERPROFILE");
        else
            qputenv("USERPROFILE", userProfile);
        const QString result = platform::profileDirectory();
        // The saved value is put back before the comparison, so a failure cannot leave the
        // variable changed for later tests.
        qputenv("USERPROFILE", saved);
        QCOMPARE(result, directory);
    }

    void resources_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QSize>("size");
        // Only the window icon is large, 1390 by 1514 pixels; the three button images are 48 by
        // 48.
        QTest::newRow("window icon") << ":tarvik" << QSize(1390, 1514);
        QTest::newRow("add") << ":list-add" << QSize(48, 48);
        QTest::newRow("copy") << ":edit-copy" << QSize(48, 48);
        QTest::newRow("delete") << ":edit-delete" << QSize(48, 48);
    }

    // Named without suffix, as the window and the buttons name them.
    void resources()
    {
        QFETCH(QString, name);
        QFETCH(QSize, size);
        // Each image is loaded from its resource path without a file suffix. A null image means
        // the name did not resolve.
        const QImage image(name);
        QVERIFY(!image.isNull());
        QCOMPARE(image.size(), size);
        // Each picture must have an alpha channel.
        QVERIFY(image.hasAlphaChannel());
    }

    // The window's icon looks as Qt would make it from the picture itself, at
    // every size; the copies it is served from must follow a redrawn picture.
    void windowIcon_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QIcon::Mode>("mode");
        // Rows at the sizes of the copies allow a small tolerance of 2. Scaled sizes allow 64, and
        // rows at or above the picture's own size allow none.
        QTest::addColumn<int>("tolerance"); // largest difference of a colour channel
        // The copies: small and large window icons at 100 to 200 % scaling,
        // the About box, what the X11 window managers are offered.
        for (int box : {16, 20, 24, 32, 40, 48, 64, 96, 128, 256})
            QTest::addRow("copy %d", box) << QSize(box, box) << QIcon::Normal << 2;
        QTest::newRow("not square") << QSize(64, 16) << QIcon::Normal << 2;
        // Scaled down from a copy twice as large instead of from the picture.
        QTest::newRow("between copies, 28") << QSize(28, 28) << QIcon::Normal << 64;
        QTest::newRow("between copies, 100") << QSize(100, 100) << QIcon::Normal << 64;
        // From the picture, decoded for these only.
        QTest::newRow("no copy twice as large") << QSize(180, 180) << QIcon::Normal << 2;
        QTest::newRow("above every copy") << QSize(300, 300) << QIcon::Normal << 2;
        // At the picture's own size and above it, both icons must give identical bytes.
        QTest::newRow("the picture's size") << QSize(1390, 1514) << QIcon::Normal << 0;
        QTest::newRow("larger than the picture") << QSize(4000, 4000) << QIcon::Normal << 0;
        QTest::newRow("disabled") << QSize(32, 32) << QIcon::Disabled << 2;
        QTest::newRow("selected") << QSize(48, 48) << QIcon::Selected << 2;
    }

    void windowIcon()
    {
        QFETCH(QSize, size);
        QFETCH(QIcon::Mode, mode);
        QFETCH(int, tolerance);
        MainWindow w;
        const QIcon icon = w.windowIcon();
        const QIcon reference(":tarvik");
        QVERIFY(!icon.isNull());
        // Both icons must first choose the same size for the request before their pixels are
        // compared.
        QCOMPARE(icon.actualSize(size, mode), reference.actualSize(size, mode));
        // Both images are converted to ARGB32, giving four bytes per pixel in the same order, so
        // the loop can compare raw bytes.
        const QImage image = icon.pixmap(size, mode).toImage().convertToFormat(QImage::Format_ARGB32);
        const QImage expected =
            reference.pixmap(size, mode).toImage().convertToFormat(QImage::Format_ARGB32);
        QCOMPARE(image.size(), expected.size());
        int largest = 0;
        long long total = 0;
        for (int y = 0; y < image.height(); ++y) {
            const uchar *a = image.constScanLine(y);
            const uchar *b = expected.constScanLine(y);
            // Each row holds width × 4 channel bytes. A 16 by 16 image, for example, gives 64
            // bytes per row and 1024 in all.
            for (int x = 0; x < image.width() * 4; ++x) {
                largest = std::max(largest, std::abs(a[x] - b[x]));
                total += std::abs(a[x] - b[x]);
            }
        }
        // The mean is taken over every channel byte. It must stay at 2 or less even where a single
        // byte may differ by up to 64.
        const double mean = double(total) / (image.width() * image.height() * 4);
        QVERIFY2(largest <= tolerance && mean <= 2,
                 qPrintable(QString("largest difference %1, mean %2").arg(largest).arg(mean)));
    }

    // The display server is offered small images only; the whole picture
    // (8 MB of pixels) made start-up twice as slow under X11.
    void windowIconOffersSmallSizes()
    {
        MainWindow w;
        const QList<QSize> sizes = w.windowIcon().availableSizes();
        // At least four sizes are offered, none larger than 256, and actualSize must return each
        // size unchanged, so that each one is really served.
        QVERIFY(sizes.size() >= 4);
        for (const QSize &size : sizes) {
            QVERIFY2(size.width() <= 256 && size.height() <= 256, qPrintable(QString("%1x%2")
                     .arg(size.width()).arg(size.height())));
            QCOMPARE(w.windowIcon().actualSize(size), size);
        }
        // The resource itself is still full size, so the limit on offered sizes comes from how the
        // icon is built, not from a smaller picture.
        QCOMPARE(QImage(":tarvik").size(), QSize(1390, 1514));
    }

    void windowTree()
    {
        MainWindow w;
        QVERIFY(!w.windowIcon().isNull());
        // The window starts with an empty title, and its menu bar must be the application's
        // MenuBar type.
        QVERIFY(w.windowTitle().isEmpty());
        QVERIFY(qobject_cast<MenuBar *>(w.menuBar()));

        // There must be exactly one dock: in the top area, with no features (it cannot be moved,
        // closed or floated), with no title and no custom title bar widget.
        const QList<QDockWidget *> docks = w.findChildren<QDockWidget *>();
        QCOMPARE(docks.size(), 1);
        QDockWidget *dock = docks.first();
        QCOMPARE(w.dockWidgetArea(dock), Qt::TopDockWidgetArea);
        QCOMPARE(dock->features(), QDockWidget::NoDockWidgetFeatures);
        QVERIFY(dock->windowTitle().isEmpty());
        QVERIFY(!dock->titleBarWidget());

        // Export path over [files | 30 px | parameters], nothing stretched.
        auto *top = qobject_cast<QVBoxLayout *>(dock->widget()->layout());
        QVERIFY(top);
        QCOMPARE(top->count(), 2);
        // Pointer comparisons make sure these are the window's own layout objects, not layouts
        // that merely look alike.
        QCOMPARE(top->itemAt(0)->layout(), static_cast<QLayout *>(w.getExportFileLayout()));
        auto *panels = qobject_cast<QHBoxLayout *>(top->itemAt(1)->layout());
        QVERIFY(panels);
        QCOMPARE(top->stretch(0), 0);
        QCOMPARE(top->stretch(1), 0);
        QCOMPARE(panels->count(), 3);
        QCOMPARE(panels->itemAt(0)->layout(), static_cast<QLayout *>(w.getFilesLayout()));
        QSpacerItem *gap = panels->itemAt(1)->spacerItem();
        QVERIFY(gap);
        // The 30 px gap between files and parameters is a fixed horizontal spacer, so it neither
        // grows nor shrinks.
        QCOMPARE(gap->sizeHint().width(), 30);
        QCOMPARE(gap->sizePolicy().horizontalPolicy(), QSizePolicy::Fixed);
        QCOMPARE(panels->itemAt(2)->layout(), static_cast<QLayout *>(w.getParametersLayout()));
        for (int i = 0; i < panels->count(); ++i)
            QCOMPARE(panels->stretch(i), 0);

        QVERIFY(w.centralWidget());
        // The run controls fill the central widget, below the dock.
        QCOMPARE(w.centralWidget()->layout(), static_cast<QLayout *>(w.getRunLayout()));
    }

    void statusBarComesWithTheFirstText()
    {
        // Any extra argument is opened as a study and shows a status, which would create the
        // status bar before the test looks for it.
        if (QCoreApplication::arguments().size() > 1)
            QSKIP("an argument on the command line is read as a study and shows a status");
        MainWindow w;
        w.show();
        // findChild is used because QMainWindow::statusBar() would itself create a bar. The first
        // showStatus must be the one that creates it.
        QVERIFY(!w.findChild<QStatusBar *>());
        w.showStatus("first");
        QStatusBar *bar = w.findChild<QStatusBar *>();
        QVERIFY(bar);
        QCOMPARE(bar->currentMessage(), QString("first"));
        // A second message replaces the first on the same bar.
        w.showStatus("second");
        QCOMPARE(bar->currentMessage(), QString("second"));
    }

    // What keeps the desktop from opening a row's file reaches the window's
    // status bar. (The editor's failure is the export-path test's.)
    void openFailureReachesTheStatusBar()
    {
        // The opener is set up for the ".tarvikwin" extension. unavailable() gives the reason as
        // text when it cannot be used here, and the test is skipped.
        OpenerStandIn opener({".tarvikwin"});
        if (!opener.unavailable().isEmpty())
            QSKIP(qPrintable(opener.unavailable()));
        opener.setMode(OpenerStandIn::Mode::Fails);
        ModalAnswerer answerer;
        QTemporaryDir dir;
        const QString study = QDir::toNativeSeparators(dir.filePath("beam.export"));
        const QString file = QDir::toNativeSeparators(dir.filePath("mesh.tarvikwin"));
        // Both files get the same one-line content. In the study, this line names mesh.tarvikwin,
        // which gives the files table a row for that file.
        for (const QString &path : {study, file}) {
            QFile out(path);
            QVERIFY(out.open(QIODevice::WriteOnly));
            out.write("F mail mesh.tarvikwin D 20\n");
        }
        MainWindow w;
        w.show();
        // The list takes the form of a command line: the program name first, then the study path.
        w.openCommandLineStudy({"tarvik", study});

        FilesTableWidget *table = w.getFilesLayout()->filesTable;
        // Selects row 0, column 1, the cell handleOpenFile acts on.
        table->setCurrentCell(0, 1);
        // The slot is called by name. invokeMethod returns false when no invokable member of that
        // name exists.
        QVERIFY(QMetaObject::invokeMethod(table, "handleOpenFile"));
        // QTRY_VERIFY2 keeps processing events until the message appears or the timeout ends. The
        // message must name the file and then give a reason after the colon.
        QTRY_VERIFY2(w.statusBar()->currentMessage().startsWith("Cannot open " + file + ": "),
                     qPrintable(w.statusBar()->currentMessage()));
        QCOMPARE(opener.calls(), QStringList());
        QVERIFY2(answerer.failures().isEmpty(), qPrintable(answerer.failures()));
    }

    // The Run button reaches the window's run request.
    void runWithoutStudyAsksForSave()
    {
        ModalAnswerer answerer;
        MainWindow w;
        w.show();
        // Clicking Run with no saved study must show the request to save first, in the window's
        // status bar.
        QTest::mouseClick(w.getRunLayout()->runButton, Qt::LeftButton);
        QVERIFY(w.findChild<QStatusBar *>());
        QCOMPARE(w.statusBar()->currentMessage(), QString("Study should be saved before to run"));
        QVERIFY2(answerer.failures().isEmpty(), qPrintable(answerer.failures()));
    }

    void aboutBox()
    {
        ModalAnswerer answerer;
        bool showsIcon = false;
        // The handler expects a QMessageBox, records whether it shows an icon pixmap, and closes
        // it with OK.
        answerer.expect([&showsIcon](QWidget *window) {
            auto *box = qobject_cast<QMessageBox *>(window);
            QVERIFY(box);
            showsIcon = !box->iconPixmap().isNull();
            box->button(QMessageBox::Ok)->click();
        });
        MainWindow w;
        w.show();
        QAction *about = barAction(w, "&About");
        QVERIFY(about);
        // The About action sits directly on the menu bar, so a click at the centre of its
        // rectangle triggers it.
        QTest::mouseClick(w.menuBar(), Qt::LeftButton, {}, w.menuBar()->actionGeometry(about).center());

        QVERIFY2(answerer.failures().isEmpty(), qPrintable(answerer.failures()));
        QCOMPARE(answerer.seen().size(), 1);
        QCOMPARE(answerer.last().title, QString("tarvik"));
        const QString text = answerer.last().text;
        QVERIFY2(text.startsWith("A simple graphical interface to launch Code_Aster \n\n"
                                 "ProductVersion\t0.0.6 \n"),
                 qPrintable(text));
        // "0.0.6 \n" is seven characters, so the remaining text starts just after the version
        // line. Non-empty lines are then counted.
        const QStringList extra = text.mid(text.indexOf("0.0.6 \n") + 7).split('\n', Qt::SkipEmptyParts);
        QCOMPARE(extra.size(), 2); // author and contact
        QVERIFY(showsIcon);
    }

    void quitWithEmptyStudyClosesWithoutQuestion()
    {
        ModalAnswerer answerer;
        MainWindow w;
        w.show();
        // The window must be exposed and active so that the Ctrl+Q key event reaches its shortcut.
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        w.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        QTest::keyClick(&w, Qt::Key_Q, Qt::ControlModifier);
        // With an empty study, the window must close without any dialog: none is seen and none
        // fails.
        QVERIFY(!w.isVisible());
        QVERIFY2(answerer.failures().isEmpty(), qPrintable(answerer.failures()));
        QVERIFY(answerer.seen().isEmpty());
    }
};

TARVIK_TEST_MAIN(TestWindow)
#include "tst_window.moc"
