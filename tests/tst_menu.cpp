/*
 * Qt Test suite for MenuBar, installed on a SlotRecorder window that logs each slot the bar
 * reaches. Before each test, init deletes the USERPROFILE/.astkrc directory and builds a new,
 * active window and bar. cleanup deletes the window, and the bar goes with it as its menu bar. The
 * tests drive the bar with real clicks and keys. They check the fixed File entries, their
 * shortcuts and the About entry. They also check that the recent-study entries come from the file
 * .astkrc/tarvik and are read again each time the File menu is opened, which openAndCloseFileMenu
 * does.
 */
#include "TestMain.h"

#include "MenuBar.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QMainWindow>
#include <QMenu>

// Stands in for the main window: records which of its slots the bar reached.
class SlotRecorder : public QMainWindow
{
    Q_OBJECT
public:
    // Slot names in the order they arrived. Tests compare the whole list, so a missing, extra or
    // repeated call fails.
    QStringList calls;

private slots:
    void handleNew() { calls << "handleNew"; }
    void handleOpen() { calls << "handleOpen"; }
    void handleReOpen() { calls << "handleReOpen"; }
    void handleSave() { calls << "handleSave"; }
    void handleSaveAs() { calls << "handleSaveAs"; }
    void handleQuit() { calls << "handleQuit"; }
    void handleAbout() { calls << "handleAbout"; }
    void handleOpenLastStudy()
    {
        // sender() is the QAction whose trigger reached this slot. Its data is logged so a test
        // can see which path the bar passed on.
        auto *action = qobject_cast<QAction *>(sender());
        calls << "handleOpenLastStudy " + (action ? action->data().toString() : QString("<no action>"));
    }
};

class TestMenu : public QObject
{
    Q_OBJECT
private:
    // Created in init and deleted in cleanup. setMenuBar gives it ownership of bar.
    SlotRecorder *window = nullptr;
    MenuBar *bar = nullptr;

    // The File menu is the first top-level action. barHoldsFileMenuThenAbout checks this order,
    // which every helper here relies on.
    QMenu *fileMenu() const { return bar->actions().at(0)->menu(); }

    static void writeRecent(const QStringList &paths)
    {
        // This is the directory init removes, so mkpath must recreate it. The file holds one path
        // per line.
        const QString dir = QDir::fromNativeSeparators(qEnvironmentVariable("USERPROFILE")) + "/.astkrc";
        QDir().mkpath(dir);
        QFile file(dir + "/tarvik");
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // The paths are joined with no newline at the end, so three paths give two line breaks.
        file.write(paths.join('\n').toUtf8());
    }

    // Opens the File menu as the user does, by a click on its title, and closes it again.
    void openAndCloseFileMenu()
    {
        // The click lands at the centre of the File title, as a user's would. The popup opens
        // through the event loop, so QTRY_VERIFY polls until it is visible.
        QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier,
                          bar->actionGeometry(bar->actions().at(0)).center());
        QTRY_VERIFY(fileMenu()->isVisible());
        // The helper waits until the popup is hidden, so the next click opens the menu again
        // instead of closing it.
        QTest::keyClick(fileMenu(), Qt::Key_Escape);
        QTRY_VERIFY(!fileMenu()->isVisible());
    }

    QStringList fileMenuTexts() const
    {
        QStringList texts;
        for (QAction *action : fileMenu()->actions())
            texts << action->text();
        return texts;
    }

    // The six fixed File entries in order, with their "&" mnemonic markers as the action texts
    // hold them. Recent studies can only follow from index 6.
    const QStringList fixedTexts{"&New", "&Open", "&ReOpen", "&Save", "Save as", "Quit"};

private slots:
    void init()
    {
        // This clears any recent-study file left by an earlier test, so each test starts with
        // none.
        QDir(QDir::fromNativeSeparators(qEnvironmentVariable("USERPROFILE")) + "/.astkrc").removeRecursively();
        window = new SlotRecorder;
        bar = new MenuBar(window);
        window->setMenuBar(bar);
        window->resize(400, 300);
        window->show();
        window->activateWindow();
        // Shortcuts and clicks only reach the window once it is active.
        QVERIFY(QTest::qWaitForWindowActive(window));
    }

    void cleanup()
    {
        delete window;
        window = nullptr;
    }

    void barHoldsFileMenuThenAbout()
    {
        const QList<QAction *> top = bar->actions();
        // Exactly two top-level entries: File, which has a submenu, and About, which is a plain
        // action.
        QCOMPARE(top.size(), 2);
        QCOMPARE(top.at(0)->text(), QString("&File"));
        QVERIFY(top.at(0)->menu());
        QCOMPARE(top.at(1)->text(), QString("&About"));
        QVERIFY(!top.at(1)->menu());
        QCOMPARE(fileMenuTexts(), fixedTexts);
        for (QAction *action : fileMenu()->actions())
            QVERIFY(!action->isSeparator());
    }

    void aboutRunsAtOnce()
    {
        // About runs from the bar click itself, and no popup is left open afterwards.
        QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, bar->actionGeometry(bar->actions().at(1)).center());
        QTRY_COMPARE(window->calls, QStringList{"handleAbout"});
        QVERIFY(!QApplication::activePopupWidget());
    }

    void fileActions_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<QKeySequence>("shortcut");
        QTest::addColumn<QString>("slot");

        // Each row's tag is also the expected action text, because fileActions compares the text
        // with currentDataTag().
        QTest::newRow("&New") << 0 << QKeySequence(Qt::CTRL + Qt::Key_N) << "handleNew";
        QTest::newRow("&Open") << 1 << QKeySequence(Qt::CTRL + Qt::Key_O) << "handleOpen";
        QTest::newRow("&ReOpen") << 2 << QKeySequence(Qt::CTRL + Qt::SHIFT + Qt::Key_O) << "handleReOpen";
        QTest::newRow("&Save") << 3 << QKeySequence(Qt::CTRL + Qt::Key_S) << "handleSave";
        QTest::newRow("Save as") << 4 << QKeySequence(Qt::CTRL + Qt::SHIFT + Qt::Key_S) << "handleSaveAs";
        QTest::newRow("Quit") << 5 << QKeySequence(Qt::CTRL + Qt::Key_Q) << "handleQuit";
    }

    void fileActions()
    {
        QFETCH(int, index);
        QFETCH(QKeySequence, shortcut);
        QFETCH(QString, slot);

        QAction *action = fileMenu()->actions().at(index);
        QCOMPARE(action->text(), QString(QTest::currentDataTag()));
        QCOMPARE(action->shortcut(), shortcut);

        // The shortcut works without opening the menu.
        QTest::keySequence(window, shortcut);
        // The shortcut alone must give exactly one call.
        QCOMPARE(window->calls, QStringList{slot});
        QVERIFY(!fileMenu()->isVisible());

        // trigger() goes through the same connection, so the slot name appears a second time.
        action->trigger();
        QCOMPARE(window->calls, (QStringList{slot, slot}));
    }

    void recentStudiesFollowQuit()
    {
        openAndCloseFileMenu();
        // No recent file exists yet, so only the six fixed entries appear.
        QCOMPARE(fileMenuTexts(), fixedTexts); // no file yet

        // Single and doubled "&" are included. "/s/R&D/a&&b.export" must come back unchanged, not
        // read as a mnemonic or an escaped ampersand.
        const QStringList paths{"/s/b.export", "/s/R&D/a&&b.export", "/s/&x/y&"};
        writeRecent(paths);
        openAndCloseFileMenu();
        QCOMPARE(fileMenuTexts().mid(0, 6), fixedTexts);
        // There is one action per path, in file order, after the fixed six.
        QCOMPARE(fileMenu()->actions().size(), 6 + paths.size());
        for (int i = 0; i < paths.size(); ++i) {
            QAction *action = fileMenu()->actions().at(6 + i);
            // Shown as the path it is, every "&" of it, and no letter taken for a shortcut.
            QCOMPARE(action->iconText(), paths.at(i));
            // An empty mnemonic means the text has no single "&" that Qt would take as an Alt key.
            QCOMPARE(QKeySequence::mnemonic(action->text()), QKeySequence());
            QVERIFY(action->shortcut().isEmpty());
            QVERIFY(!action->isSeparator());
        }

        // The slot is handed the path itself, "&" included.
        fileMenu()->actions().at(7)->trigger();
        QCOMPARE(window->calls, QStringList{"handleOpenLastStudy /s/R&D/a&&b.export"});
    }

    void recentStudiesRebuiltAtEveryOpening()
    {
        writeRecent({"/s/a.export", "/s/b.export"});
        openAndCloseFileMenu();
        openAndCloseFileMenu();
        openAndCloseFileMenu();
        // Three openings in a row still give two recent entries, so the list is replaced each time
        // rather than added to.
        QCOMPARE(fileMenuTexts(), (fixedTexts + QStringList{"/s/a.export", "/s/b.export"}));
        // QPointer turns null once the QAction is deleted, which the check after the next opening
        // relies on.
        QPointer<QAction> old = fileMenu()->actions().at(6);

        // Between openings the menu keeps what it showed; the next opening shows the change.
        writeRecent({"/s/c.export"});
        // Writing the file alone changes nothing until the menu opens again.
        QCOMPARE(fileMenuTexts(), (fixedTexts + QStringList{"/s/a.export", "/s/b.export"}));
        openAndCloseFileMenu();
        QCOMPARE(fileMenuTexts(), (fixedTexts + QStringList{"/s/c.export"}));
        QVERIFY(!old); // the replaced actions are deleted, not only removed

        QFile::remove(QDir::fromNativeSeparators(qEnvironmentVariable("USERPROFILE")) + "/.astkrc/tarvik");
        openAndCloseFileMenu();
        // Once the file is removed, the next opening leaves only the fixed entries.
        QCOMPARE(fileMenuTexts(), fixedTexts);
    }
};

TARVIK_TEST_MAIN(TestMenu)
#include "tst_menu.moc"
