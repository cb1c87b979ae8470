#include "MessageTextEdit.h"

#include <QCommonStyle>
#include <QElapsedTimer>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QShortcut>
#include <QTextCursor>
#include <QTextDocument>

namespace {

// Feeding of the output: first show after this delay, so that the pieces that
// arrive meanwhile go in together; while a backlog remains, go on at once.
constexpr int firstFlushDelayMs = 20;
// Work per timer tick: slices of this many characters, until the time budget
// is spent, so that the event loop (painting, input, further output) gets its
// turn well within 50 ms even under a flood. A slice stays small because each
// line costs a paragraph in the document: a slice of empty lines is the slowest.
constexpr int sliceChars = 8 * 1024;
constexpr qint64 tickBudgetMs = 15;
// The view lays out a paragraph as a whole, again each time it grows: a line of
// megabytes would freeze the window for seconds. Longer lines are folded.
constexpr int longestLine = 16 * 1024;

} // namespace

MessageTextEdit::MessageTextEdit(QWidget *parent)
    : QPlainTextEdit(parent), closeButton(nullptr), searchLineEdit(nullptr), findUpButton(nullptr),
      findDownButton(nullptr), lineAssembler(longestLine)
{
    setReadOnly(true);
    // A read-only view: an undo history would only keep a second copy of the output.
    setUndoRedoEnabled(false);

    QCommonStyle style;
    auto *searchLayout = new QHBoxLayout;
    setLayout(searchLayout);

    closeButton = new QPushButton(style.standardIcon(QStyle::SP_DialogCloseButton), QString());
    connect(closeButton, SIGNAL(clicked()), this, SLOT(hideSearchLayout()));
    searchLayout->addWidget(closeButton);

    searchLineEdit = new QLineEdit;
    searchLineEdit->setPlaceholderText("Search in message");
    searchLineEdit->setClearButtonEnabled(true);
    connect(searchLineEdit, SIGNAL(returnPressed()), this, SLOT(findDown()));
    searchLayout->addWidget(searchLineEdit);

    findUpButton = new QPushButton(style.standardIcon(QStyle::SP_ArrowUp), QString());
    connect(findUpButton, SIGNAL(clicked()), this, SLOT(findUp()));
    searchLayout->addWidget(findUpButton);

    findDownButton = new QPushButton(style.standardIcon(QStyle::SP_ArrowDown), QString());
    connect(findDownButton, SIGNAL(clicked()), this, SLOT(findDown()));
    searchLayout->addWidget(findDownButton);

    hideSearchLayout();

    new QShortcut(QKeySequence("Ctrl+F", QKeySequence::NativeText), this, SLOT(showSearchLayout()),
                  nullptr, Qt::WindowShortcut);
    new QShortcut(QKeySequence("Escape", QKeySequence::NativeText), this, SLOT(hideSearchLayout()),
                  nullptr, Qt::WindowShortcut);

    flushTimer.setSingleShot(true);
    connect(&flushTimer, SIGNAL(timeout()), this, SLOT(flushOutput()));
}

MessageTextEdit::~MessageTextEdit() {}

void MessageTextEdit::appendOutput(const QString &text)
{
    if (text.isEmpty())
        return;
    lineAssembler.append(text);
    if (!flushTimer.isActive())
        flushTimer.start(firstFlushDelayMs);
}

void MessageTextEdit::clearOutput()
{
    flushTimer.stop();
    lineAssembler.clear();
    clear();
}

void MessageTextEdit::flushOutput()
{
    QElapsedTimer clock;
    clock.start();

    QScrollBar *bar = verticalScrollBar();
    const bool followEnd = bar->value() >= bar->maximum();

    QTextCursor cursor(document());
    cursor.movePosition(QTextCursor::End);
    cursor.beginEditBlock();
    while (lineAssembler.hasReady()) {
        cursor.insertText(lineAssembler.take(sliceChars));
        if (clock.elapsed() >= tickBudgetMs)
            break;
    }
    cursor.endEditBlock();

    if (lineAssembler.hasReady())
        flushTimer.start(0);
    if (followEnd)
        bar->setValue(bar->maximum());
}

void MessageTextEdit::hideSearchLayout()
{
    searchLineEdit->hide();
    findUpButton->hide();
    findDownButton->hide();
    closeButton->hide();
}

void MessageTextEdit::showSearchLayout()
{
    searchLineEdit->show();
    searchLineEdit->setFocus(Qt::OtherFocusReason);
    searchLineEdit->selectAll();
    findUpButton->show();
    findDownButton->show();
    closeButton->show();
}

void MessageTextEdit::findUp()
{
    const QString text = searchLineEdit->text();
    if (find(text, QTextDocument::FindBackward))
        return;
    // Whether to wrap is decided on the whole text: searches from the selection
    // never look inside it, and after Select All nothing lies outside it.
    // The same (absent) flags as find(): any case, anywhere in a word.
    if (document()->find(text).isNull())
        return;
    moveCursor(QTextCursor::End, QTextCursor::MoveAnchor);
    find(text, QTextDocument::FindBackward);
}

void MessageTextEdit::findDown()
{
    const QString text = searchLineEdit->text();
    if (find(text))
        return;
    if (document()->find(text).isNull()) // as in findUp()
        return;
    moveCursor(QTextCursor::Start, QTextCursor::MoveAnchor);
    find(text);
}
