/*
 * Checks the files panel of a study by driving it as a user would: the table with its type, name,
 * unit and flag columns, and the column of five buttons beside it. The free helpers read each
 * row's visible boxes into a "type|name|unit|flags" string and the stored AsterFile into the same
 * form, so what is shown can be compared with what `getFiles` and `getFile` return. `init` builds
 * a fresh host widget for every test and `cleanup` deletes it; tests that check the status bar
 * call `hostInWindow`, which swaps in a MainWindow and repoints `panel` and `table` at its own
 * panel. One OpenerStandIn for ".med" files lives through the whole test case and records what
 * Open/Edit hands over. File dialogs are scripted through ModalAnswerer, which reports any dialog
 * it did not expect.
 */
#include "TestMain.h"

#include "AsterFile.h"
#include "AsterTables.h"
#include "ExportFile.h"
#include "FileUnitComboBox.h"
#include "FilesLayout.h"
#include "FilesTableWidget.h"
#include "MainWindow.h"
#include "ModalAnswerer.h"
#include "OpenerStandIn.h"

#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QStatusBar>
#include <QTimer>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <functional>
#include <memory>

namespace {

using FileList = std::deque<std::shared_ptr<AsterFile>>;

// Builds one study file from test data; the name goes in through `toStdString`, so an accented
// QString reaches the entry as UTF-8.
std::shared_ptr<AsterFile> entry(const char *type, const QString &name, const char *flags, int unit)
{
    return std::make_shared<AsterFile>(type, name.toStdString(), flags, unit);
}

QComboBox *typeBox(FilesTableWidget *table, int row)
{
    // Column 0 holds the type box; null if that cell holds no combo box.
    return qobject_cast<QComboBox *>(table->cellWidget(row, 0));
}

FileUnitComboBox *unitBox(FilesTableWidget *table, int row)
{
    // Column 2 holds the editable unit box, whose line edit takes both typing and clicks.
    return qobject_cast<FileUnitComboBox *>(table->cellWidget(row, 2));
}

QCheckBox *flagBox(FilesTableWidget *table, int row, int column)
{
    // Columns 3 to 5 hold the D, R and C check boxes.
    return qobject_cast<QCheckBox *>(table->cellWidget(row, column));
}

// What a row shows: "type|name|unit|flags".
QString shown(FilesTableWidget *table, int row)
{
    // Checked boxes add their letters in column order, so D off with R and C on gives "RC".
    QString flags;
    for (int column = 3; column <= 5; ++column)
        if (flagBox(table, row, column)->isChecked())
            flags += QString("DRC").at(column - 3);
    // Reads the boxes' current text, so an unfinished edit in the unit box shows here before the
    // table stores it.
    return QStringList{typeBox(table, row)->currentText(), table->item(row, 1)->text(),
                       unitBox(table, row)->currentText(), flags}
        .join('|');
}

// One `shown` string per row, top to bottom; empty for an empty table.
QStringList shownRows(FilesTableWidget *table)
{
    QStringList rows;
    for (int row = 0; row < table->rowCount(); ++row)
        rows << shown(table, row);
    return rows;
}

// The same format as `shown`, taken from the stored entry, so the two can be compared directly.
QString describe(const std::shared_ptr<AsterFile> &file)
{
    return QStringList{QString::fromStdString(file->getType()),
                       QString::fromStdString(file->getName()),
                       QString::number(file->getUnit()), QString::fromStdString(file->getFlags())}
        .join('|');
}

// Replace what the user sees in a row's unit box by typing.
void typeUnit(FilesTableWidget *table, int row, const QString &text)
{
    // Select all, then Delete, empties the box first; with empty `text` the box is only cleared.
    QLineEdit *edit = unitBox(table, row)->lineEdit();
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Delete);
    QTest::keyClicks(edit, text);
}

// A failing QVERIFY here ends only this helper; the calling test goes on and fails on its own
// later check.
void createFile(const QString &path)
{
    // Makes any missing parent directories; the empty file is closed when `file` leaves scope.
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
}

} // namespace

class TestFiles : public QObject
{
    Q_OBJECT

private:
    // Owns the widget under test; the panel and the table belong to it through its layout, so
    // deleting it deletes them.
    std::unique_ptr<QWidget> host;
    std::unique_ptr<OpenerStandIn> opener; // what opens a row's file
    // Both point into `host`; `init` and `hostInWindow` set them again each time `host` is
    // replaced.
    FilesLayout *panel = nullptr;
    FilesTableWidget *table = nullptr;

    // The buttons carry no text, so the tooltip is what tells them apart; null when no button has
    // this tooltip.
    QPushButton *button(const QString &toolTip) const
    {
        for (QPushButton *b : host->findChildren<QPushButton *>())
            if (b->toolTip() == toolTip)
                return b;
        return nullptr;
    }

    // Viewport coordinates of a cell's centre, which is where the clicks below are sent.
    QPoint cellCentre(int row, int column) const
    {
        return table->visualRect(table->model()->index(row, column)).center();
    }

    // The click goes to the viewport, as a real click on the cell would, not to a widget placed in
    // the cell.
    void click(int row, int column, Qt::MouseButton mouseButton = Qt::LeftButton)
    {
        QTest::mouseClick(table->viewport(), mouseButton, Qt::NoModifier, cellCentre(row, column));
    }

    // Runs a user action. When it opens a popup menu, returns the menu's entries
    // and picks `choose` from it with the keyboard (or closes it with Escape).
    QStringList popupEntries(const std::function<void()> &act, const QString &choose = QString())
    {
        // Shared with the timer's lambda, so the entries it writes are still reachable here
        // whenever the lambda runs.
        auto entries = std::make_shared<QStringList>();
        // A zero-delay timer runs at the next event processing; if `act` opens a popup with its
        // own event loop, it fires from inside that loop while the menu is open.
        QTimer::singleShot(0, this, [entries, choose] {
            auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
            // No popup means the action opened no menu; `entries` then stays empty.
            if (!menu)
                return;
            for (QAction *action : menu->actions()) {
                *entries << action->text();
                if (action->text() == choose)
                    menu->setActiveAction(action);
            }
            QTest::keyClick(menu, choose.isEmpty() ? Qt::Key_Escape : Qt::Key_Return);
        });
        act();
        // When `act` opened no blocking popup, the timer fires here and finds nothing.
        QCoreApplication::processEvents();
        return *entries;
    }

    QStringList rightClick(int row, int column, const QString &choose = QString())
    {
        // A right click on the cell, with its menu read and answered through `popupEntries`.
        return popupEntries([=] { click(row, column, Qt::RightButton); }, choose);
    }

    // Points at a row as the user does: "name 1" clicks row 1's name; "type 1",
    // "unit 1", "D 1", "R 1" and "C 1" click that cell's box (a flag box
    // toggles); "left 1" clicks the name, then moves to the type cell with the
    // Left key; "current 1" clicks the name, then Ctrl+clicks it, which
    // unselects it and leaves it current; "none" points at nothing.
    void pointAt(const QString &selection)
    {
        // The first word names the place; the rest is the row, read as 0 for "none", which returns
        // before using it.
        const QString where = selection.section(' ', 0, 0);
        const int row = selection.section(' ', 1).toInt();
        if (where == "none")
            return;
        if (where == "name" || where == "left" || where == "current") {
            click(row, 1);
            if (where == "left")
                QTest::keyClick(table, Qt::Key_Left);
            if (where == "current") {
                // Ctrl+click toggles the clicked cell out of the selection while leaving it
                // current.
                QTest::mouseClick(table->viewport(), Qt::LeftButton, Qt::ControlModifier,
                                  cellCentre(row, 1));
                QVERIFY(table->selectionModel()->selectedIndexes().isEmpty());
            }
            return;
        }
        // Maps the box words to their columns; "D 1" is the D box of row 1, column 3.
        const QMap<QString, int> columns{{"type", 0}, {"unit", 2}, {"D", 3}, {"R", 4}, {"C", 5}};
        QVERIFY2(columns.contains(where), qPrintable(selection));
        QWidget *target = table->cellWidget(row, columns[where]);
        if (where == "unit")
            target = unitBox(table, row)->lineEdit(); // the part that takes the click
        QTest::mouseClick(target, Qt::LeftButton, Qt::NoModifier, target->rect().center());
        if (where == "type") {
            // The click opened the box's list; leave it as it was.
            QWidget *list = QApplication::activePopupWidget();
            QVERIFY(list);
            QTest::keyClick(list, Qt::Key_Escape);
        }
        // Every pointing form must leave its row current, else the expectations in the data tables
        // would not hold.
        QCOMPARE(table->currentRow(), row);
    }

    void showHost()
    {
        // Waits for the window to appear before clicks are sent to it.
        host->show();
        QVERIFY(QTest::qWaitForWindowExposed(host.get()));
        // Clicks give the keyboard focus only in the active window.
        QApplication::setActiveWindow(host.get());
        // Waits until the window manager has made the host active.
        QVERIFY(QTest::qWaitForWindowActive(host.get()));
    }

    // The window's own files panel in place of the fixture's, for what the
    // panel says in the window's status bar.
    MainWindow *hostInWindow()
    {
        // Resetting `host` deletes the fixture's plain widget with its panel; the window now owns
        // the panel and `cleanup` deletes it.
        auto *window = new MainWindow();
        host.reset(window);
        panel = window->getFilesLayout();
        table = panel->filesTable;
        showHost();
        return window;
    }

    // The rows' names, which the fixtures keep unique.
    QStringList names() const
    {
        // Column 1 text of each row, top to bottom.
        QStringList result;
        for (int row = 0; row < table->rowCount(); ++row)
            result << table->item(row, 1)->text();
        return result;
    }

private slots:
    void initTestCase() { opener = std::make_unique<OpenerStandIn>(QStringList{".med"}); }

    void cleanupTestCase() { opener.reset(); }

    // Each test starts from an empty panel in a new, shown and active window.
    void init()
    {
        host = std::make_unique<QWidget>();
        panel = new FilesLayout();
        host->setLayout(panel);
        table = panel->filesTable;
        // The size leaves room below three rows, which the "below the last row" click depends on.
        host->resize(700, 400);
        showHost();
    }

    void cleanup() { host.reset(); }

    void panelHasTableAndFiveButtons()
    {
        // The table's parent is the host because the layout reparents the widgets it manages.
        QCOMPARE(table->parentWidget(), host.get());
        QStringList headers;
        for (int column = 0; column < table->columnCount(); ++column)
            headers << table->horizontalHeaderItem(column)->text();
        QCOMPARE(headers, QStringList({"Type", "name", "unit", "D", "R", "C"}));
        QCOMPARE(table->rowCount(), 0);

        // The buttons stand in one column to the right of the table, in this order.
        QCOMPARE(panel->itemAt(0)->widget(), table);
        // The panel's second item is a vertical layout; `qobject_cast` yields null, and the check
        // fails, if it is anything else.
        auto *column = qobject_cast<QVBoxLayout *>(panel->itemAt(1)->layout());
        QVERIFY(column);
        QStringList tips;
        for (int i = 0; i < column->count(); ++i)
            if (auto *b = qobject_cast<QPushButton *>(column->itemAt(i)->widget())) {
                tips << b->toolTip();
                QVERIFY(b->text().isEmpty());
                // A non-null 16 by 16 pixmap shows the icon can actually be drawn, not only that
                // it was set.
                QVERIFY2(!b->icon().pixmap(16, 16).isNull(), qPrintable(b->toolTip()));
            }
        QCOMPARE(tips, QStringList({"New", "Copy", "Delete", "Up", "Down"}));
    }

    void newRowOnEmptyTable()
    {
        QTest::mouseClick(button("New"), Qt::LeftButton);

        QCOMPARE(table->rowCount(), 1);
        // A fresh row shows type comm, no name, unit 1 and only D checked.
        QCOMPARE(shown(table, 0), QString("comm||1|D"));
        QCOMPARE(table->currentRow(), 0);
        // The new row is current on its name column, ready for the name to be typed.
        QCOMPARE(table->currentColumn(), 1);
        QCOMPARE(table->getSelectedRow(), 0);

        QComboBox *types = typeBox(table, 0);
        QVERIFY(!types->isEditable());
        QStringList typeNames;
        for (int i = 0; i < types->count(); ++i)
            typeNames << types->itemText(i);
        QStringList expectedTypes;
        // The type list must match `fileTypeNames` entry for entry and in the same order.
        for (const std::string &name : fileTypeNames)
            expectedTypes << QString::fromStdString(name);
        QCOMPARE(typeNames, expectedTypes);

        FileUnitComboBox *units = unitBox(table, 0);
        QVERIFY(units->isEditable());
        QStringList unitTexts;
        for (int i = 0; i < units->count(); ++i)
            unitTexts << units->itemText(i);
        QCOMPARE(unitTexts, QStringList({"0", "1", "6", "19", "20", "29", "37", "38", "80"}));

        // The stored entry matches what the row shows.
        QCOMPARE(describe(table->getFile(0)), QString("comm||1|D"));
    }

    void typeChoiceSetsUnitOfItsRowOnly_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("unit");
        // Each row pairs a type with the unit that choosing it must put in the unit box.
        QTest::newRow("rmed") << "rmed" << "80";
        QTest::newRow("repe") << "repe" << "0";
        QTest::newRow("mail") << "mail" << "20";
        QTest::newRow("libr") << "libr" << "38";
    }

    void typeChoiceSetsUnitOfItsRowOnly()
    {
        QFETCH(QString, type);
        QFETCH(QString, unit);
        // Two rows, given different typed units, so a change spilling into the other row would
        // show.
        QTest::mouseClick(button("New"), Qt::LeftButton);
        QTest::mouseClick(button("New"), Qt::LeftButton);
        typeUnit(table, 0, "55");
        typeUnit(table, 1, "7");

        // The type box is not editable, so setting its text selects the matching entry, as a
        // user's choice would.
        typeBox(table, 0)->setCurrentText(type);

        QCOMPARE(unitBox(table, 0)->currentText(), unit);
        // Row 1 keeps its typed 7 and its type, so the change reached row 0 only.
        QCOMPARE(unitBox(table, 1)->currentText(), QString("7"));
        QCOMPARE(typeBox(table, 1)->currentText(), QString("comm"));
    }

    void unitBoxKeepsWhatTheStudyCanHold_data()
    {
        QTest::addColumn<QString>("typed");
        // Every row starts from unit 20, the unit of the second study file below.
        QTest::addColumn<QString>("finish"); // "Tab", "Return" or "save" (what a save shortcut does)
        QTest::addColumn<QString>("shown");  // also the unit written

        // The row showed 20 before the edit.
        QTest::newRow("letters") << "xx" << "Tab" << "20";
        QTest::newRow("empty") << "" << "Tab" << "20";
        QTest::newRow("empty, Return") << "" << "Return" << "20";
        QTest::newRow("empty, saved") << "" << "save" << "20";
        // Only digits are kept: "1 2" becomes 12 and "-5" becomes 5.
        QTest::newRow("blank between digits") << "1 2" << "Tab" << "12";
        QTest::newRow("digit then letter") << "7x" << "Tab" << "7";
        QTest::newRow("sign") << "-5" << "Tab" << "5";
        QTest::newRow("leading zero") << "07" << "Tab" << "7";
        // Eleven nines are expected to end as 99, the same as the "last unit" row.
        QTest::newRow("beyond the logical units") << "99999999999" << "Tab" << "99";
        QTest::newRow("first unit") << "0" << "Tab" << "0";
        QTest::newRow("last unit") << "99" << "Return" << "99";
        // The first entry beginning with the text would be 20 or 37.
        QTest::newRow("2, not completed") << "2" << "save" << "2";
        QTest::newRow("3, not completed") << "3" << "Tab" << "3";
        QTest::newRow("2, Return") << "2" << "Return" << "2";
    }

    // The box takes only a unit the solver can use, and once the edit is
    // finished it shows exactly the unit that is written; anything else
    // brings back the row's last unit.
    void unitBoxKeepsWhatTheStudyCanHold()
    {
        QFETCH(QString, typed);
        QFETCH(QString, finish);
        QFETCH(QString, shown);
        // Row 1 starts at unit 20, the value that a rejected edit brings back.
        table->setFiles({entry("comm", "a.comm", "D", 1), entry("mail", "b.mail", "D", 20)});
        FileUnitComboBox *box = unitBox(table, 1);
        // Clicking the line edit gives the box the keyboard focus, which the key clicks in
        // `typeUnit` need.
        QTest::mouseClick(box->lineEdit(), Qt::LeftButton, Qt::NoModifier, box->lineEdit()->rect().center());
        QVERIFY(box->hasFocus());
        typeUnit(table, 1, typed);

        // `finishEditing` is what a save shortcut does, with no key sent to the box.
        if (finish == "save")
            table->finishEditing();
        else
            QTest::keyClick(QApplication::focusWidget(), finish == "Tab" ? Qt::Key_Tab : Qt::Key_Return);
        if (finish == "Tab")
            QVERIFY(!box->hasFocus());

        QCOMPARE(box->currentText(), shown);
        // The stored unit equals the text shown, so a shown value is never one the study would not
        // write.
        QCOMPARE(table->getFile(1)->getUnit(), shown.toInt());
        // 9 is the number of entries in the list checked in `newRowOnEmptyTable`; typed units are
        // never added to it.
        QCOMPARE(box->count(), 9); // nothing typed joins the list
        // Row 0's unit is untouched by the edit in row 1.
        QCOMPARE(unitBox(table, 0)->currentText(), QString("1"));
    }

    void unitBoxStepsFromTheShownUnit_data()
    {
        QTest::addColumn<QString>("from"); // "study N", "type T", "typed N" or "new row"
        QTest::addColumn<QString>("step"); // "Down", "Up", "wheel down" or "wheel up"
        QTest::addColumn<QString>("shown");

        // The list is 0, 1, 6, 19, 20, 29, 37, 38, 80; Down moves to the next entry, so 6 steps to
        // 19.
        QTest::newRow("6 from a study, Down") << "study 6" << "Down" << "19";
        QTest::newRow("20 from a study, Down") << "study 20" << "Down" << "29";
        // Wheel up moves to the previous entry, so 20 steps back to 19.
        QTest::newRow("20 from a study, wheel up") << "study 20" << "wheel up" << "19";
        // Choosing rmed sets unit 80; Up then goes back to 38.
        QTest::newRow("80 from the type rmed, Up") << "type rmed" << "Up" << "38";
        QTest::newRow("37 typed, Down") << "typed 37" << "Down" << "38";
        QTest::newRow("29 typed, wheel down") << "typed 29" << "wheel down" << "37";
        // A new row shows unit 1, so Down gives 6.
        QTest::newRow("new row, Down") << "new row" << "Down" << "6";
    }

    // The arrows and the wheel step through the list from the unit shown.
    void unitBoxStepsFromTheShownUnit()
    {
        QFETCH(QString, from);
        QFETCH(QString, step);
        QFETCH(QString, shown);
        // "study 6" splits into "study" and "6"; "new row" into "new" and "row".
        const QString how = from.section(' ', 0, 0);
        const QString what = from.section(' ', 1);
        if (how == "new")
            QTest::mouseClick(button("New"), Qt::LeftButton);
        else
            table->setFiles({entry("comm", "a.comm", "D", how == "study" ? what.toInt() : 1)});
        FileUnitComboBox *box = unitBox(table, 0);
        if (how == "type")
            typeBox(table, 0)->setCurrentText(what);
        QTest::mouseClick(box->lineEdit(), Qt::LeftButton, Qt::NoModifier, box->lineEdit()->rect().center());
        QVERIFY(box->hasFocus());
        if (how == "typed") {
            typeUnit(table, 0, what);
            // Return finishes the typed edit, so the step starts from the typed unit.
            QTest::keyClick(box, Qt::Key_Return);
        }

        if (step.startsWith("wheel")) {
            const QPoint centre = box->rect().center();
            // An angle delta of 120 is one wheel notch; positive is away from the user, which the
            // data calls up.
            QWheelEvent wheel(QPointF(centre), QPointF(box->mapToGlobal(centre)), QPoint(),
                              QPoint(0, step == "wheel up" ? 120 : -120), Qt::NoButton, Qt::NoModifier,
                              Qt::NoScrollPhase, false);
            QApplication::sendEvent(box, &wheel);
        } else {
            QTest::keyClick(box, step == "Down" ? Qt::Key_Down : Qt::Key_Up);
        }

        QCOMPARE(box->currentText(), shown);
        // The stepped unit is stored at once, not only shown.
        QCOMPARE(table->getFile(0)->getUnit(), shown.toInt());
        // It is now the row's last unit.
        typeUnit(table, 0, "");
        QTest::keyClick(box, Qt::Key_Return);
        QCOMPARE(box->currentText(), shown);
    }

    void flagsAreReadFromTheCheckBoxes()
    {
        QTest::mouseClick(button("New"), Qt::LeftButton);
        // A new row has only D checked; Space clears it, leaving no flags.
        QTest::keyClick(flagBox(table, 0, 3), Qt::Key_Space);
        QCOMPARE(table->getFile(0)->getFlags(), std::string());
        QTest::keyClick(flagBox(table, 0, 4), Qt::Key_Space);
        QTest::keyClick(flagBox(table, 0, 5), Qt::Key_Space);
        // Space turns on R and then C, stored as "RC".
        QCOMPARE(table->getFile(0)->getFlags(), std::string("RC"));
    }

    void filesRoundTrip()
    {
        const QString accented = QString::fromUtf8("r\xC3\xA9sultats/\xC3\xA9tude.comm");
        // Covers a backslash, accents, a blank, an unlisted unit, a negative unit and empty name
        // and flags.
        const FileList files{
            entry("mail", "data\\mesh.med", "D", 21), // not the type's default 20
            entry("comm", accented, "DRC", 5),        // type box stays, unit still set
            entry("repe", "out dir", "R", 0),
            entry("rmed", "/abs/res.rmed", "RC", 1234), // not one of the offered units
            entry("libr", "", "", -3),
        };
        table->setFiles(files);

        // Every value, even one the unit list does not hold, is shown unchanged.
        QCOMPARE(shownRows(table),
                 QStringList({"mail|data\\mesh.med|21|D", "comm|" + accented + "|5|DRC",
                              "repe|out dir|0|R", "rmed|/abs/res.rmed|1234|RC", "libr||-3|"}));
        const FileList back = table->getFiles();
        QCOMPARE(back.size(), files.size());
        for (std::size_t i = 0; i < files.size(); ++i) {
            QCOMPARE(describe(back[i]), describe(files[i]));
            // `getFiles` builds new entries, so changing the returned ones cannot reach the
            // table's rows.
            QVERIFY(back[i] != files[i]); // a new entry, not the one given
        }

        // Filled rows still follow their type box, each row its own.
        typeBox(table, 1)->setCurrentText("rmed");
        // Choosing rmed in row 1 changes its unit to 80 but keeps its name and flags, and rows 0
        // and 2 stay as they were.
        QCOMPARE(shownRows(table).mid(0, 3),
                 QStringList({"mail|data\\mesh.med|21|D", "rmed|" + accented + "|80|DRC",
                              "repe|out dir|0|R"}));

        // Filling again replaces every row.
        table->setFiles({entry("msh", "m.msh", "D", 19)});
        QCOMPARE(shownRows(table), QStringList({"msh|m.msh|19|D"}));
        // An empty list leaves no rows, and `getFiles` then returns an empty list.
        table->setFiles({});
        QCOMPARE(table->rowCount(), 0);
        QVERIFY(table->getFiles().empty());
    }

    void selectedRow_data()
    {
        QTest::addColumn<int>("rows");
        QTest::addColumn<QString>("selection"); // as pointAt takes it
        QTest::addColumn<int>("selectedRow");
        // An empty table has no row to take, which gives -1.
        QTest::newRow("empty table") << 0 << "none" << -1;
        // With rows but nothing pointed at, the last row is taken: 2 of 3.
        QTest::newRow("nothing selected") << 3 << "none" << 2;
        QTest::newRow("name cell of row 1") << 3 << "name 1" << 1;
        QTest::newRow("name cell of row 0") << 3 << "name 0" << 0;
        QTest::newRow("type cell of row 0 by the keyboard") << 3 << "left 0" << 0;
        QTest::newRow("type box of row 1 clicked") << 3 << "type 1" << 1;
        QTest::newRow("unit box of row 0 clicked") << 3 << "unit 0" << 0;
        QTest::newRow("C box of row 1 clicked") << 3 << "C 1" << 1;
        QTest::newRow("row 0 current, not selected") << 3 << "current 0" << 0;
    }

    void selectedRow()
    {
        QFETCH(int, rows);
        QFETCH(QString, selection);
        QFETCH(int, selectedRow);
        FileList files;
        for (int i = 0; i < rows; ++i)
            files.push_back(entry("comm", QString::number(i), "D", 1));
        table->setFiles(files);
        // `setFiles` leaves no current cell, so only `pointAt` decides the row.
        QVERIFY(!table->currentIndex().isValid());
        pointAt(selection);
        QCOMPARE(table->getSelectedRow(), selectedRow);
    }

    void rowCommands_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QStringList>("before");  // names of the rows a, b, c, or fewer
        QTest::addColumn<QString>("selection");   // as pointAt takes it
        QTest::addColumn<QStringList>("after");   // names; "new" is a fresh row
        // -1 expects no current cell and nothing selected; -2 expects the current cell left as it
        // was.
        QTest::addColumn<int>("currentRow");      // of the name column; -2: unchanged

        const QStringList abc{"a", "b", "c"};
        QTest::newRow("New below the selected row") << "New" << abc << "name 1"
                                                    << QStringList{"a", "b", "new", "c"} << 2;
        QTest::newRow("New without selection") << "New" << abc << "none"
                                               << QStringList{"a", "b", "c", "new"} << 3;
        QTest::newRow("New below a row whose type box was clicked")
            << "New" << abc << "type 1" << QStringList{"a", "b", "new", "c"} << 2;
        QTest::newRow("New below the type cell current by the keyboard")
            << "New" << abc << "left 1" << QStringList{"a", "b", "new", "c"} << 2;
        QTest::newRow("New on empty table") << "New" << QStringList() << "none"
                                            << QStringList{"new"} << 0;
        QTest::newRow("Copy the selected row") << "Copy" << abc << "name 1"
                                               << QStringList{"a", "b", "b", "c"} << 2;
        // Without a selection Copy acts on the last row, so c is copied below itself.
        QTest::newRow("Copy without selection") << "Copy" << abc << "none"
                                                << QStringList{"a", "b", "c", "c"} << 3;
        QTest::newRow("Copy the row whose unit box was clicked")
            << "Copy" << abc << "unit 0" << QStringList{"a", "a", "b", "c"} << 1;
        QTest::newRow("Copy on empty table") << "Copy" << QStringList() << "none" << QStringList()
                                             << -2;
        QTest::newRow("Delete the selected row") << "Delete" << abc << "name 1"
                                                 << QStringList{"a", "c"} << 1;
        // Without a selection Delete removes the last row.
        QTest::newRow("Delete without selection") << "Delete" << abc << "none"
                                                  << QStringList{"a", "b"} << 1;
        QTest::newRow("Delete the row whose D box was clicked")
            << "Delete" << abc << "D 1" << QStringList{"a", "c"} << 1;
        QTest::newRow("Delete the row whose type cell is current by the keyboard")
            << "Delete" << abc << "left 0" << QStringList{"b", "c"} << 0;
        QTest::newRow("Delete the row current but not selected")
            << "Delete" << abc << "current 0" << QStringList{"b", "c"} << 0;
        QTest::newRow("Delete the selected last row") << "Delete" << abc << "name 2"
                                                      << QStringList{"a", "b"} << 1;
        QTest::newRow("Delete the first row") << "Delete" << abc << "name 0"
                                              << QStringList{"b", "c"} << 0;
        QTest::newRow("Delete the only row") << "Delete" << QStringList{"a"} << "name 0"
                                             << QStringList() << -1;
        QTest::newRow("Delete on empty table") << "Delete" << QStringList() << "none"
                                               << QStringList() << -2;
        QTest::newRow("Up the selected row") << "Up" << abc << "name 1"
                                             << QStringList{"b", "a", "c"} << 0;
        // Without a selection Up moves the last row, c, above b.
        QTest::newRow("Up without selection") << "Up" << abc << "none"
                                              << QStringList{"a", "c", "b"} << 1;
        QTest::newRow("Up the row whose R box was clicked")
            << "Up" << abc << "R 1" << QStringList{"b", "a", "c"} << 0;
        QTest::newRow("Up on the first row") << "Up" << abc << "name 0" << abc << -2;
        QTest::newRow("Up on empty table") << "Up" << QStringList() << "none" << QStringList()
                                           << -2;
        QTest::newRow("Down the selected row") << "Down" << abc << "name 1"
                                               << QStringList{"a", "c", "b"} << 2;
        QTest::newRow("Down the first row") << "Down" << abc << "name 0"
                                            << QStringList{"b", "a", "c"} << 1;
        QTest::newRow("Down the row whose C box was clicked")
            << "Down" << abc << "C 0" << QStringList{"b", "a", "c"} << 1;
        // Without a selection Down acts on the last row, which cannot move down, so nothing
        // changes.
        QTest::newRow("Down without selection") << "Down" << abc << "none" << abc << -2;
        QTest::newRow("Down on the last row") << "Down" << abc << "name 2" << abc << -2;
        QTest::newRow("Down on the last row, its D box clicked") << "Down" << abc << "D 2" << abc
                                                                 << -2;
        QTest::newRow("Down on the only row") << "Down" << QStringList{"a"} << "name 0"
                                              << QStringList{"a"} << -2;
        QTest::newRow("Down on empty table") << "Down" << QStringList() << "none"
                                             << QStringList() << -2;
    }

    void rowCommands()
    {
        QFETCH(QString, command);
        QFETCH(QStringList, before);
        QFETCH(QString, selection);
        QFETCH(QStringList, after);
        QFETCH(int, currentRow);

        // Each name stands for a whole row, so copies and moves must carry every cell.
        const QMap<QString, QString> fixture{{"a", "comm|a|1|D"},
                                             {"b", "mail|b|21|DR"},
                                             {"c", "rmed|c|80|C"}};
        FileList files;
        for (const QString &name : before) {
            // A fixture string lists type, name, unit and flags, so cells[2] is the unit and
            // cells[3] the flags.
            const QStringList cells = fixture[name].split('|');
            files.push_back(entry(qPrintable(cells[0]), cells[1], qPrintable(cells[3]),
                                  cells[2].toInt()));
        }
        table->setFiles(files);

        pointAt(selection);
        // "none" must leave the table with no current cell and no selection, the state the
        // "without selection" rows rely on.
        if (selection == "none") {
            QVERIFY(table->selectionModel()->selectedIndexes().isEmpty());
            QVERIFY(!table->currentIndex().isValid());
        }
        // Kept for the -2 rows, which expect these exact values back.
        const int rowBefore = table->currentRow();
        const int columnBefore = table->currentColumn();
        // The rows as pointing left them: a click on a flag box toggles it.
        QMap<QString, QString> rowOf{{"new", "comm||1|D"}};
        for (int row = 0; row < table->rowCount(); ++row)
            rowOf[table->item(row, 1)->text()] = shown(table, row);

        ModalAnswerer answerer;
        QTest::mouseClick(button(command), Qt::LeftButton);
        // No command may open an unexpected dialog.
        QCOMPARE(answerer.failures(), QString());

        QStringList expected;
        // Each name in the expected list stands for that row's whole recorded text.
        for (const QString &name : after)
            expected << rowOf[name];
        QCOMPARE(shownRows(table), expected);

        if (currentRow == -2) {
            QCOMPARE(table->currentRow(), rowBefore);
            QCOMPARE(table->currentColumn(), columnBefore);
        } else if (currentRow == -1) {
            QVERIFY(!table->currentIndex().isValid());
            QVERIFY(table->selectedItems().isEmpty());
        } else {
            QCOMPARE(table->currentRow(), currentRow);
            QCOMPARE(table->currentColumn(), 1);
            // The next command acts on the same row.
            QCOMPARE(table->selectedItems().size(), 1);
            QCOMPARE(table->getSelectedRow(), currentRow);
        }
    }

    void copiedAndMovedRowsKeepTheirUnit()
    {
        // A typed unit, and one from a study that the box would not take.
        table->setFiles({entry("comm", "a", "D", 1), entry("mail", "b", "R", 1234)});
        FileUnitComboBox *box = unitBox(table, 0);
        QTest::mouseClick(box->lineEdit(), Qt::LeftButton, Qt::NoModifier, box->lineEdit()->rect().center());
        // "07" is expected to be stored as 7.
        typeUnit(table, 0, "07");

        // Clicking row 1's name ends the unit edit and selects b, so Copy puts a second b below
        // it.
        click(1, 1); // leaving the box finishes its edit
        QTest::mouseClick(button("Copy"), Qt::LeftButton);
        QCOMPARE(shownRows(table), QStringList({"comm|a|7|D", "mail|b|1234|R", "mail|b|1234|R"}));

        click(0, 1);
        // Row 0 moves down past the first copy of b.
        QTest::mouseClick(button("Down"), Qt::LeftButton);
        QCOMPARE(shownRows(table), QStringList({"mail|b|1234|R", "comm|a|7|D", "mail|b|1234|R"}));
    }

    // The table takes no more rows than a study is read with, so that a saved
    // study opens whole; a row short of that, New and Copy still add one.
    void newAndCopyStopAtTheStudyLimit_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("selection"); // as pointAt takes it
        QTest::addColumn<int>("rowsShort");     // of the limit, before the command

        QTest::newRow("New below the selected row") << "New" << "name 1" << 0;
        QTest::newRow("New without selection") << "New" << "none" << 0;
        QTest::newRow("Copy the selected row") << "Copy" << "name 1" << 0;
        QTest::newRow("Copy without selection") << "Copy" << "none" << 0;
        QTest::newRow("New, a row short") << "New" << "name 1" << 1;
        QTest::newRow("Copy, a row short") << "Copy" << "none" << 1;
    }

    void newAndCopyStopAtTheStudyLimit()
    {
        QFETCH(QString, command);
        QFETCH(QString, selection);
        QFETCH(int, rowsShort);
        MainWindow *window = hostInWindow();
        // The limit is the number of file lines a study is read with.
        const int limit = int(ExportFile::maxFileLines);
        FileList files;
        for (int i = 0; i < limit - rowsShort; ++i)
            files.push_back(entry("mail", QString("f%1").arg(i), "DR", 20 + i % 60));
        table->setFiles(files);
        pointAt(selection);
        const QStringList before = shownRows(table);
        const int rowBefore = table->currentRow();
        const int columnBefore = table->currentColumn();
        QSignalSpy said(window->statusBar(), SIGNAL(messageChanged(QString)));

        QTest::mouseClick(button(command), Qt::LeftButton);

        // The count ends at the limit either way: one short gains a row, at the limit it gains
        // none.
        QCOMPARE(table->rowCount(), limit);
        if (rowsShort > 0) {
            // Adding a row says nothing in the status bar.
            QCOMPARE(said.count(), 0);
            return;
        }
        QCOMPARE(said.count(), 1);
        QCOMPARE(window->statusBar()->currentMessage(),
                 QString("The study already has %1 files, the most a study can hold").arg(limit));
        // Refused at the limit, the command leaves the rows and the current cell as they were.
        QCOMPARE(shownRows(table), before);
        QCOMPARE(table->currentRow(), rowBefore);
        QCOMPARE(table->currentColumn(), columnBefore);
    }

    void contextMenuOnlyOnANameCell_data()
    {
        QTest::addColumn<QString>("selection"); // before the click, as pointAt takes it
        QTest::addColumn<QString>("place");     // "name <row>", "D <row>" or "below"
        QTest::addColumn<bool>("rightButton");
        QTest::addColumn<int>("menuRow"); // the row whose name "Select file" rewrites; -1: no menu

        // -1 in the last column means no menu may open and no name may change.
        QTest::newRow("name, nothing selected") << "none" << "name 1" << true << 1;
        QTest::newRow("name, another row selected") << "name 0" << "name 2" << true << 2;
        QTest::newRow("name, another row's box clicked") << "D 0" << "name 1" << true << 1;
        QTest::newRow("below the last row, a row selected") << "name 0" << "below" << true << -1;
        QTest::newRow("below the last row, nothing selected") << "none" << "below" << true << -1;
        QTest::newRow("flag box, its row selected") << "name 0" << "D 0" << true << -1;
        QTest::newRow("left click on a name") << "none" << "name 1" << false << -1;
    }

    void contextMenuOnlyOnANameCell()
    {
        QFETCH(QString, selection);
        QFETCH(QString, place);
        QFETCH(bool, rightButton);
        QFETCH(int, menuRow);
        QTemporaryDir root;
        // The canonical path resolves any symbolic link in the temporary directory, so it compares
        // equal to the path the table stores.
        const QString chosen = QFileInfo(root.path()).canonicalFilePath() + "/chosen.med";
        createFile(chosen);
        table->setFiles({entry("comm", "a", "D", 1), entry("mail", "b", "D", 20),
                         entry("rmed", "c", "R", 80)});
        pointAt(selection);
        const QStringList namesBefore = names();
        // Read after pointing, since pointing at "D 0" has already toggled it.
        const bool dBefore = flagBox(table, 0, 3)->isChecked();

        const Qt::MouseButton mouseButton = rightButton ? Qt::RightButton : Qt::LeftButton;
        ModalAnswerer answerer;
        // The file dialog is expected only where the menu should open; any other dialog would be
        // reported as a failure.
        if (menuRow >= 0)
            answerer.expect(ModalAnswerer::chooseFile(chosen));
        const QStringList entries = popupEntries(
            [&] {
                if (place == "below") {
                    // Two row heights below the third row's centre: inside the viewport but on no
                    // cell, as the two checks then confirm.
                    const QPoint point = cellCentre(2, 1) + QPoint(0, 2 * table->rowHeight(2));
                    QVERIFY(table->viewport()->rect().contains(point));
                    QVERIFY(!table->indexAt(point).isValid());
                    QTest::mouseClick(table->viewport(), mouseButton, Qt::NoModifier, point);
                } else if (place.startsWith("D")) {
                    QCheckBox *box = flagBox(table, place.section(' ', 1).toInt(), 3);
                    QTest::mouseClick(box, mouseButton, Qt::NoModifier, box->rect().center());
                } else {
                    click(place.section(' ', 1).toInt(), 1, mouseButton);
                }
            },
            "Select file");
        QCOMPARE(answerer.failures(), QString());

        QStringList expectedNames = namesBefore;
        if (menuRow < 0) {
            QCOMPARE(entries, QStringList());
        } else {
            // A menu holds exactly these two entries, in this order.
            QCOMPARE(entries, QStringList({"Open/Edit", "Select file"}));
            // Only the clicked row gets the chosen file's name, in native separators.
            expectedNames[menuRow] = QDir::toNativeSeparators(chosen);
            // The row that was right-clicked becomes the selected row.
            QCOMPARE(table->getSelectedRow(), menuRow);
        }
        QCOMPARE(names(), expectedNames);
        QCOMPARE(flagBox(table, 0, 3)->isChecked(), dBefore); // a right click toggles nothing
    }

    void selectFile_data()
    {
        QTest::addColumn<QString>("studyDir"); // relative to the temporary root
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<QString>("entered"); // "<root>/" stands for the root's absolute path
        // A file inside the study directory is entered relative to it; one outside keeps its
        // absolute path.
        QTest::newRow("file in the study directory") << "study" << "study/mesh.med"
                                                     << "mesh.med";
        QTest::newRow("file elsewhere") << "study" << "other/mesh.med"
                                        << "<root>/other/mesh.med";
#ifndef Q_OS_WIN
        // A name on one line of the export file: the line break becomes a blank.
        QTest::newRow("line break in the file name") << "study" << "study/two\nlines.med"
                                                     << "two lines.med";
#endif
    }

    void selectFile()
    {
        QFETCH(QString, studyDir);
        QFETCH(QString, chosen);
        QFETCH(QString, entered);
        QTemporaryDir root;
        const QString rootPath = QFileInfo(root.path()).canonicalFilePath();
        createFile(rootPath + "/" + chosen);
        // An empty study directory gives a null path, leaving the panel without a directory.
        panel->setStudyDir(studyDir.isEmpty() ? QString() : rootPath + "/" + studyDir);
        table->setFiles({entry("comm", "old.comm", "D", 1), entry("mail", "keep.med", "D", 20)});

        ModalAnswerer answerer;
        // The dialog answers with the file made just above.
        answerer.expect(ModalAnswerer::chooseFile(rootPath + "/" + chosen));
        rightClick(0, 1, "Select file");

        QCOMPARE(answerer.failures(), QString());
        QCOMPARE(answerer.last().title, QString("select file"));
        QCOMPARE(table->item(0, 1)->text(),
                 QDir::toNativeSeparators(entered.replace("<root>", rootPath)));
        // Row 1 keeps its name; only the clicked row changes.
        QCOMPARE(table->item(1, 1)->text(), QString("keep.med"));
    }

    void selectFileCancelledKeepsTheName()
    {
        table->setFiles({entry("comm", "old.comm", "D", 1)});
        ModalAnswerer answerer;
        // The dialog is cancelled, so the name must stay as it was.
        answerer.expect(ModalAnswerer::reject());
        rightClick(0, 1, "Select file");
        QCOMPARE(answerer.failures(), QString());
        QCOMPARE(table->item(0, 1)->text(), QString("old.comm"));
    }

    void nameEditorKeepsOneLine_data()
    {
        QTest::addColumn<bool>("paste"); // else an input method enters the text
        QTest::addColumn<QString>("entered");
        QTest::addColumn<QString>("shown");
        QTest::newRow("pasted LF") << true << "mesh\nfile.med" << "mesh file.med";
        // A CR LF pair becomes one blank, as does a lone CR, so "a\r\nb\rc\r\n" becomes "a b c ",
        // trailing blank included.
        QTest::newRow("pasted CR LF and CR") << true << "a\r\nb\rc\r\n" << "a b c ";
        QTest::newRow("entered separators")
            << false << QString::fromUtf8("x\u2028y\u2029z\x0bw\x0cv\u0085u")
            << "x y z w v u";
        // A tab is not a line break and is kept.
        QTest::newRow("tab kept") << true << "a\tb" << "a\tb";
    }

    void nameEditorKeepsOneLine()
    {
        QFETCH(bool, paste);
        QFETCH(QString, entered);
        QFETCH(QString, shown);
        table->setFiles({entry("comm", "old.comm", "D", 1), entry("mail", "keep.med", "D", 20)});
        click(0, 1);
        // F2 starts editing the current cell, the name of row 0.
        QTest::keyClick(table, Qt::Key_F2);
        auto *editor = qobject_cast<QLineEdit *>(QApplication::focusWidget());
        QVERIFY(editor);
        QVERIFY(table->isAncestorOf(editor));
        // Ctrl+A selects the old name, so the paste or the commit replaces it.
        QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
        if (paste) {
            QApplication::clipboard()->setText(entered);
            QTest::keyClick(editor, Qt::Key_V, Qt::ControlModifier);
        } else {
            // A committed input method string reaches the editor without the clipboard, a second
            // way in for the text.
            QInputMethodEvent input;
            input.setCommitString(entered);
            QApplication::sendEvent(editor, &input);
        }
        // Blanks as the text comes in, with the cursor after it.
        QCOMPARE(editor->text(), shown);
        // The cursor ends after the text, so replacing the breaks has not moved it.
        QCOMPARE(editor->cursorPosition(), shown.size());

        QTest::keyClick(editor, Qt::Key_Return); // commits from a queued call
        // The commit arrives from a queued call, so the check waits for it.
        QTRY_COMPARE(table->item(0, 1)->text(), shown);
        // The stored name holds the blanks too, not only the cell.
        QCOMPARE(QString::fromStdString(table->getFile(0)->getName()), shown);
        QCOMPARE(table->item(1, 1)->text(), QString("keep.med"));
    }

    void openFile_data()
    {
        QTest::addColumn<bool>("withStudyDir");
        QTest::addColumn<QString>("name");   // "<root>/" stands for the root's absolute path
        QTest::addColumn<QString>("openerMode"); // "records", "fails" or "absent"
        QTest::addColumn<QString>("opened"); // the file handed to the opener; empty: none
        // A status ending in ": " is a prefix; the reason after it comes from the system.
        QTest::addColumn<QString>("status"); // what is said; one ending in ": " goes on with the reason
        QTest::newRow("relative, existing") << true << "mesh.med" << "records" << "<root>/study/mesh.med" << "";
        QTest::newRow("relative, missing")
            << true << "missing.med" << "records" << "" << "File <root>/study/missing.med does not exist";
        QTest::newRow("absolute, existing") << true << "<root>/other/x.med" << "records" << "<root>/other/x.med"
                                            << "";
        QTest::newRow("absolute, missing")
            << true << "<root>/other/none.med" << "records" << "" << "File <root>/other/none.med does not exist";
        // An empty name opens nothing and says nothing.
        QTest::newRow("empty name") << true << "" << "records" << "" << "";
        // The name would exist in the current directory; without a study it must not be guessed.
        QTest::newRow("relative without study directory")
            << false << "mesh.med" << "records" << ""
            << "File mesh.med cannot be found: the study has no directory yet";
        QTest::newRow("the opener fails") << true << "mesh.med" << "fails" << ""
                                          << "Cannot open <root>/study/mesh.med: ";
        QTest::newRow("no opener") << true << "mesh.med" << "absent" << ""
                                   << "Cannot open <root>/study/mesh.med: ";
    }

    // Open/Edit hands the row's file to the desktop, and says what kept it from opening.
    void openFile()
    {
        QFETCH(bool, withStudyDir);
        QFETCH(QString, name);
        QFETCH(QString, openerMode);
        QFETCH(QString, opened);
        QFETCH(QString, status);
        if (!opener->unavailable().isEmpty())
            QSKIP(qPrintable(opener->unavailable()));
        const auto mode = openerMode == "fails"    ? OpenerStandIn::Mode::Fails
                          : openerMode == "absent" ? OpenerStandIn::Mode::Absent
                                               : OpenerStandIn::Mode::Records;
        if (!OpenerStandIn::unavailable(mode).isEmpty())
            QSKIP(qPrintable(OpenerStandIn::unavailable(mode)));
        opener->clearCalls();
        opener->setMode(mode);
        MainWindow *window = hostInWindow();
        QTemporaryDir root;
        const QString rootPath = QFileInfo(root.path()).canonicalFilePath();
        createFile(rootPath + "/study/mesh.med");
        createFile(rootPath + "/other/x.med");
        const QString previousDir = QDir::currentPath();
        // The study directory is made current so that a relative name would resolve there; the row
        // without a study directory checks it is not used.
        QDir::setCurrent(rootPath + "/study");
        if (withStudyDir)
            panel->setStudyDir(rootPath + "/study");
        // Takes the data's text by value, replaces "<root>" and turns the separators native, as
        // the table shows paths.
        const auto inRoot = [&rootPath](QString text) {
            return QDir::toNativeSeparators(text.replace("<root>", rootPath));
        };

        // The tested file sits in row 1, so the right click must act on the clicked row rather
        // than on the first.
        table->setFiles({entry("comm", "first.comm", "D", 1), entry("mail", inRoot(name), "D", 20)});
        QSignalSpy said(window->statusBar(), SIGNAL(messageChanged(QString)));
        rightClick(1, 1, "Open/Edit");
        // Restored before the checks, so a failing check cannot leave the current directory
        // changed.
        QDir::setCurrent(previousDir);

        if (status.isEmpty()) {
            QCOMPARE(said.count(), 0);
        } else {
            QTRY_COMPARE(said.count(), 1);
            const QString text = said.at(0).at(0).toString();
            if (status.endsWith(": "))
                QVERIFY2(text.startsWith(inRoot(status)) && text.size() > status.size(), qPrintable(text));
            else
                QCOMPARE(text, inRoot(status));
            // The message is also the one left showing.
            QCOMPARE(window->statusBar()->currentMessage(), text);
        }
        if (opened.isEmpty())
            QCOMPARE(opener->calls(), QStringList());
        else
            QTRY_COMPARE(opener->calls(), QStringList({"1", inRoot(opened)}));
        opener->setMode(OpenerStandIn::Mode::Records);
    }

    void contextCommandsOnEmptyTableDoNothing()
    {
        opener->clearCalls();
        MainWindow *window = hostInWindow();
        QSignalSpy said(window->statusBar(), SIGNAL(messageChanged(QString)));
        ModalAnswerer answerer;
        // With no row to right-click, the slots are invoked by name; `invokeMethod` returns false
        // if no such method exists.
        QVERIFY(QMetaObject::invokeMethod(table, "handleSelectFile"));
        QVERIFY(QMetaObject::invokeMethod(table, "handleOpenFile"));
        QCOMPARE(answerer.failures(), QString());
        // Neither slot showed a dialog.
        QVERIFY(answerer.seen().isEmpty());
        QCOMPARE(opener->calls(), QStringList());
        QCOMPARE(said.count(), 0);
        // Nothing was added or handed to the opener on an empty table.
        QCOMPARE(table->rowCount(), 0);
    }
};

TARVIK_TEST_MAIN(TestFiles)
#include "tst_files.moc"
