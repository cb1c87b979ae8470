/*
 * Qt Test suite for MessageTextEdit, placed in a Window that also holds a QLineEdit, so focus can
 * sit outside the view. It checks the search row (search field, up, down and close buttons):
 * Ctrl+F shows it, while Escape and the close button hide it. It checks that the view is read-only
 * and that search steps through matches case-insensitively, wrapping at either end. It checks
 * appendOutput, which shows text through the event loop, handling split CR LF and surrogate pairs
 * and folding lines at 16 KiB. It also checks that clearOutput drops pending text and that the
 * view follows new output only while scrolled to the end. cursorState turns the cursor into a
 * short string, so a row can compare the whole sequence of search results.
 */
#include "MessageTextEdit.h"
#include "TestMain.h"

#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTextBlock>
#include <QVBoxLayout>

namespace {

// A window with another focusable widget above the view, as in the main window.
struct Window
{
    // top is the parent of other and view once the layout adds them, so destroying the Window
    // deletes all three.
    QWidget top;
    QLineEdit *other = new QLineEdit;
    MessageTextEdit *view = new MessageTextEdit;

    Window()
    {
        auto *layout = new QVBoxLayout(&top);
        layout->addWidget(other);
        layout->addWidget(view);
        top.resize(500, 300);
        top.show();
        // The window is made active so key clicks and Ctrl+F reach the widgets.
        QApplication::setActiveWindow(&top);
    }

    // Both checks require all four widgets to agree, so a partly shown row fails both.
    bool rowShown() const
    {
        return view->searchLineEdit->isVisible() && view->findUpButton->isVisible()
            && view->findDownButton->isVisible() && view->closeButton->isVisible();
    }
    bool rowHidden() const
    {
        return view->searchLineEdit->isHidden() && view->findUpButton->isHidden()
            && view->findDownButton->isHidden() && view->closeButton->isHidden();
    }
};

// Where the view's cursor stands: "L<n>" for a selected match on line n,
// "@<pos>" for a cursor without selection, "all" for the whole text selected.
QString cursorState(const QPlainTextEdit *view, const QString &term)
{
    const QTextCursor cursor = view->textCursor();
    if (!cursor.hasSelection())
        return QString("@%1").arg(cursor.position());
    // characterCount() includes the final paragraph separator, so the whole text ends at
    // characterCount() - 1.
    if (cursor.selectionStart() == 0
        && cursor.selectionEnd() == view->document()->characterCount() - 1)
        return QString("all");
    // A selection that is not the term, ignoring case, is reported with its text so the failure
    // shows what was found.
    if (cursor.selectedText().compare(term, Qt::CaseInsensitive) != 0)
        return QString("wrong selection '%1'").arg(cursor.selectedText());
    // blockNumber() counts from 0, so adding 1 gives the "L3" style line number.
    return QString("L%1").arg(view->document()->findBlock(cursor.selectionStart()).blockNumber() + 1);
}

// The lines are joined without a trailing newline, so the document has exactly as many blocks as
// the list has lines.
QString lines(const QStringList &list) { return list.join('\n'); }

} // namespace

class TestOutput : public QObject
{
    Q_OBJECT
private slots:
    void searchRowShownAndHidden();
    void viewIsReadOnly();
    void search_data();
    void search();
    void searchGoesOnWhileOutputArrives();
    void outputShownAsWritten_data();
    void outputShownAsWritten();
    void clearOutputDropsPendingOutput();
    void followsEndUnlessScrolledUp();
};

void TestOutput::searchRowShownAndHidden()
{
    Window w;
    QVERIFY(QTest::qWaitForWindowActive(&w.top));
    QVERIFY(w.rowHidden());
    QCOMPARE(w.view->searchLineEdit->placeholderText(), QString("Search in message"));

    // Ctrl+F works with the focus anywhere in the window.
    w.other->setFocus();
    // The key is sent to the other widget, so the shortcut must work from anywhere in the window.
    QTest::keyClick(w.other, Qt::Key_F, Qt::ControlModifier);
    QVERIFY(w.rowShown());
    QTRY_VERIFY(w.view->searchLineEdit->hasFocus());

    QTest::keyClicks(w.view->searchLineEdit, "error");
    QTest::keyClick(w.view->searchLineEdit, Qt::Key_Escape);
    QVERIFY(w.rowHidden());

    // The text is kept and offered again, selected.
    w.other->setFocus();
    QTest::keyClick(w.other, Qt::Key_F, Qt::ControlModifier);
    QVERIFY(w.rowShown());
    // Reopening keeps the earlier text and selects it, so typing replaces it.
    QCOMPARE(w.view->searchLineEdit->selectedText(), QString("error"));

    // A second Ctrl+F only selects the text again.
    w.view->searchLineEdit->deselect();
    QTest::keyClick(w.view->searchLineEdit, Qt::Key_F, Qt::ControlModifier);
    QVERIFY(w.rowShown());
    QCOMPARE(w.view->searchLineEdit->selectedText(), QString("error"));
    QCOMPARE(w.view->searchLineEdit->text(), QString("error"));

    QTest::mouseClick(w.view->closeButton, Qt::LeftButton);
    QVERIFY(w.rowHidden());
    QCOMPARE(w.view->searchLineEdit->text(), QString("error"));

    // Escape while the row is already hidden changes nothing.
    QTest::keyClick(w.other, Qt::Key_Escape);
    QVERIFY(w.rowHidden());
}

void TestOutput::viewIsReadOnly()
{
    Window w;
    w.view->setPlainText("solver output");
    w.view->setFocus();
    QTest::keyClicks(w.view, "typed");
    QTest::keyClick(w.view, Qt::Key_Backspace);
    QTest::keyClick(w.view, Qt::Key_Return);
    QCOMPARE(w.view->toPlainText(), QString("solver output"));

    // Text can still be selected with the mouse.
    QTest::mouseDClick(w.view->viewport(), Qt::LeftButton, Qt::NoModifier,
                       w.view->cursorRect(QTextCursor(w.view->document())).center() + QPoint(4, 0));
    // A double-click 4 pixels right of the first character's cursor selects the first word.
    QCOMPARE(w.view->textCursor().selectedText(), QString("solver"));
}

void TestOutput::search_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("term");
    // -1: the whole output selected with Ctrl+A.
    QTest::addColumn<int>("startPosition");
    // R: Return in the search field, D: down button, U: up button.
    QTest::addColumn<QString>("actions");
    // One cursorState per action, in order.
    QTest::addColumn<QStringList>("expected");

    const QString errorsOn3And7 =
        lines({"one", "two", "an error here", "four", "five", "six", "error again", "eight"});
    QTest::newRow("down goes on from the start") << errorsOn3And7 << "error" << 0 << "RRR"
                                                 << QStringList{"L3", "L7", "L3"};
    QTest::newRow("down button as Return") << errorsOn3And7 << "error" << 0 << "DD"
                                           << QStringList{"L3", "L7"};
    // After Return reaches L3, up wraps to the last match, L7, then goes back to L3.
    QTest::newRow("up goes on from the end") << errorsOn3And7 << "error" << 0 << "RUU"
                                             << QStringList{"L3", "L7", "L3"};
    QTest::newRow("case ignored, inside words")
        << lines({"ok", "ERROR: bad", "ok", "ok", "2 Errors", "ok"}) << "Error" << 0 << "RRR"
        << QStringList{"L2", "L5", "L2"};
    // With a single match, each direction finds it again and it stays selected.
    QTest::newRow("one occurrence stays selected")
        << lines({"a", "b", "c", "<A> error"}) << "error" << 0 << "RRUDU"
        << QStringList{"L4", "L4", "L4", "L4", "L4"};
    // With no match or an empty term, the cursor stays at position 5 with no selection.
    QTest::newRow("no match changes nothing") << errorsOn3And7 << "missing" << 5 << "RUD"
                                              << QStringList{"@5", "@5", "@5"};
    QTest::newRow("empty search changes nothing") << errorsOn3And7 << "" << 5 << "RUD"
                                                  << QStringList{"@5", "@5", "@5"};

    // With everything selected, nothing lies outside the selection: the search
    // still finds the text, wherever it is.
    const QString oneWordALine = lines({"alpha one", "two", "beta three", "four", "gamma five"});
    const struct { const char *where, *term, *line; } places[] = {
        {"first line", "alpha", "L1"}, {"middle line", "beta", "L3"}, {"last line", "gamma", "L5"}};
    for (const auto &place : places) {
        QTest::addRow("all selected, down finds %s", place.where)
            << oneWordALine << place.term << -1 << "D" << QStringList{place.line};
        QTest::addRow("all selected, up finds %s", place.where)
            << oneWordALine << place.term << -1 << "U" << QStringList{place.line};
    }
    // With all the text selected, down starts from the beginning and up from the end: L3 then L7,
    // and L7 then L3.
    QTest::newRow("all selected, down from the first match") << errorsOn3And7 << "error" << -1
                                                             << "RR" << QStringList{"L3", "L7"};
    QTest::newRow("all selected, up from the last match") << errorsOn3And7 << "error" << -1
                                                          << "UU" << QStringList{"L7", "L3"};
    // A search with no match leaves the whole-text selection as it was.
    QTest::newRow("all selected, no match keeps it") << errorsOn3And7 << "missing" << -1 << "RUD"
                                                     << QStringList{"all", "all", "all"};
}

void TestOutput::search()
{
    QFETCH(QString, text);
    QFETCH(QString, term);
    QFETCH(int, startPosition);
    QFETCH(QString, actions);
    QFETCH(QStringList, expected);

    Window w;
    QVERIFY(QTest::qWaitForWindowActive(&w.top));
    w.view->setPlainText(text);
    // -1 means Ctrl+A in the view selects everything before the search starts.
    if (startPosition < 0) {
        QTest::keyClick(w.view, Qt::Key_A, Qt::ControlModifier);
        QCOMPARE(cursorState(w.view, term), QString("all"));
    } else {
        QTextCursor cursor(w.view->document());
        cursor.setPosition(startPosition);
        w.view->setTextCursor(cursor);
    }

    QTest::keyClick(w.view, Qt::Key_F, Qt::ControlModifier);
    QVERIFY(w.rowShown());
    QTest::keyClicks(w.view->searchLineEdit, term);

    QStringList seen;
    for (QChar action : actions) {
        if (action == 'R')
            QTest::keyClick(w.view->searchLineEdit, Qt::Key_Return);
        else
            QTest::mouseClick(action == 'U' ? w.view->findUpButton : w.view->findDownButton,
                              Qt::LeftButton);
        seen << cursorState(w.view, term);
    }
    QCOMPARE(seen, expected);
    // Searching never changes the text.
    QCOMPARE(w.view->toPlainText(), text);
}

void TestOutput::searchGoesOnWhileOutputArrives()
{
    Window w;
    QVERIFY(QTest::qWaitForWindowActive(&w.top));
    w.view->appendOutput("error 1\nok\n");
    // The text ends with "\n", so there are three blocks, the last one empty. appendOutput shows
    // text later, hence QTRY.
    QTRY_COMPARE(w.view->blockCount(), 3);

    QTest::keyClick(w.view, Qt::Key_F, Qt::ControlModifier);
    QTest::keyClicks(w.view->searchLineEdit, "error");
    QTest::keyClick(w.view->searchLineEdit, Qt::Key_Return);
    QCOMPARE(cursorState(w.view, "error"), QString("L1"));

    // New output leaves the match selected, so the next search goes on from it.
    w.view->appendOutput("ok\nerror 2\n");
    QTRY_COMPARE(w.view->blockCount(), 5);
    // Appending output leaves the selected match in place.
    QCOMPARE(cursorState(w.view, "error"), QString("L1"));
    QTest::keyClick(w.view->searchLineEdit, Qt::Key_Return);
    QCOMPARE(cursorState(w.view, "error"), QString("L4"));
}

void TestOutput::outputShownAsWritten_data()
{
    QTest::addColumn<QStringList>("pieces");
    // What the view shows once each piece has arrived.
    QTest::addColumn<QStringList>("shown");

    // A piece is shown as it arrives, even mid-line. "ne\nsecond" continues the same line.
    QTest::newRow("line in two pieces") << QStringList{"first li", "ne\nsecond"}
                                        << QStringList{"first li", "first line\nsecond"};
    QTest::newRow("pieces end on line ends") << QStringList{"a\n", "b\n"}
                                             << QStringList{"a\n", "a\nb\n"};
    QTest::newRow("CR LF within a piece") << QStringList{"a\r\nb\r\n"} << QStringList{"a\nb\n"};
    // A trailing "\r" is held back until the next piece shows whether "\n" follows. "a\r" shows
    // "a", then "\nb\r" gives "a\nb", and the pair counts as one line end.
    QTest::newRow("CR LF split between pieces") << QStringList{"a\r", "\nb\r", "\n"}
                                                << QStringList{"a", "a\nb", "a\nb\n"};
    // Once "100%" shows that no "\n" follows, the held "\r" becomes a line end.
    QTest::newRow("lone CR still ends a line") << QStringList{"50%\r", "100%"}
                                               << QStringList{"50%", "50%\n100%"};
    // A high surrogate at the end of a piece waits for its low half, so the first step shows only
    // "x".
    QTest::newRow("surrogate pair split") << QStringList{QString("x") + QChar(0xD83D), QChar(0xDE00) + QString("y")}
                                          << QStringList{"x", QString("x") + QChar(0xD83D) + QChar(0xDE00) + "y"};

    // Lines of tens of kilobytes are folded so that laying them out stays cheap;
    // nothing is lost, and the count goes on across pieces.
    const int longest = 16 * 1024;
    const QString x(10000, 'x');
    // Two 10000-character pieces make one 20000-character line. It is folded after 16384
    // characters, leaving 20000 − 16384 = 3616 on the next line, and then "\n" and the third part
    // follow.
    QTest::newRow("very long line folded")
        << QStringList{x, x + "\n" + x}
        << QStringList{x, QString(longest, 'x') + "\n" + QString(2 * 10000 - longest, 'x') + "\n" + x};
    // A line of exactly 16384 characters is not folded.
    QTest::newRow("line just at the fold length")
        << QStringList{QString(longest, 'y') + "\nz"} << QStringList{QString(longest, 'y') + "\nz"};
}

void TestOutput::outputShownAsWritten()
{
    QFETCH(QStringList, pieces);
    QFETCH(QStringList, shown);

    Window w;
    for (int i = 0; i < pieces.size(); ++i) {
        w.view->appendOutput(pieces.at(i));
        // Waiting lets the event loop turn, so each piece is shown on its own.
        QTRY_COMPARE(w.view->toPlainText(), shown.at(i));
    }
}

void TestOutput::clearOutputDropsPendingOutput()
{
    Window w;
    // Far more than one turn of the event loop shows.
    QString flood;
    // 500000 lines are appended at once. The check that follows needs only part of them to be
    // shown so far.
    for (int i = 0; i < 500000; ++i)
        flood += QString("old line %1\n").arg(i);
    w.view->appendOutput(flood);
    QTRY_VERIFY(w.view->blockCount() > 1);
    QVERIFY(w.view->blockCount() < 500001);

    // clearOutput empties the view at once, without waiting for the event loop.
    w.view->clearOutput();
    QCOMPARE(w.view->toPlainText(), QString());
    w.view->appendOutput("new run");
    QTRY_COMPARE(w.view->toPlainText(), QString("new run"));
    // Nothing of the old run comes later either.
    QTest::qWait(200);
    QCOMPARE(w.view->toPlainText(), QString("new run"));

    // Also before anything was shown.
    w.view->appendOutput("never shown");
    // Text appended but not yet shown is dropped too.
    w.view->clearOutput();
    QTest::qWait(100);
    QCOMPARE(w.view->toPlainText(), QString());
}

void TestOutput::followsEndUnlessScrolledUp()
{
    Window w;
    QVERIFY(QTest::qWaitForWindowExposed(&w.top));
    QScrollBar *bar = w.view->verticalScrollBar();
    // Each call appends count numbered lines, each ending in "\n", so blockCount is the number of
    // lines plus 1.
    auto feed = [&](int from, int count) {
        QString text;
        for (int i = from; i < from + count; ++i)
            text += QString("line %1\n").arg(i);
        w.view->appendOutput(text);
    };

    feed(0, 100);
    QTRY_COMPARE(w.view->blockCount(), 101);
    // 100 lines overflow the 300-pixel-high window, so the scroll bar has a range and starts at
    // its maximum.
    QVERIFY(bar->maximum() > 0);
    QCOMPARE(bar->value(), bar->maximum());

    // A user who scrolled up to read stays there.
    bar->triggerAction(QAbstractSlider::SliderToMinimum);
    feed(100, 100);
    QTRY_COMPARE(w.view->blockCount(), 201);
    QCOMPARE(bar->value(), 0);
    QCOMPARE(w.view->cursorForPosition(QPoint(1, 1)).block().text(), QString("line 0"));

    // Back at the end, the view follows the output again.
    bar->triggerAction(QAbstractSlider::SliderToMaximum);
    feed(200, 100);
    QTRY_COMPARE(w.view->blockCount(), 301);
    QCOMPARE(bar->value(), bar->maximum());
    // A top line past 250 of the 301 blocks shows that the view moved to the new end.
    QVERIFY(w.view->cursorForPosition(QPoint(1, 1)).block().blockNumber() > 250);
}

TARVIK_TEST_MAIN(TestOutput)
#include "tst_output.moc"
