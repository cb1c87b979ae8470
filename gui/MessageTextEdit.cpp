#include "MessageTextEdit.h"

#include <QCommonStyle>
#include <QElapsedTimer>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QShortcut>
#include <QTextBlock>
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

// Inserts a line break wherever a line would exceed longestLine; the text
// continues a line that already holds lineLength characters.
QString foldLongLines(const QString &text, int lineLength)
{
    QString folded;
    folded.reserve(text.size() + text.size() / longestLine + 1);
    for (const QChar ch : text) {
        if (ch == QLatin1Char('\n') || ch == QLatin1Char('\r')) {
            lineLength = 0;
        } else {
            if (lineLength >= longestLine && !ch.isLowSurrogate()) {
                folded += QLatin1Char('\n');
                lineLength = 0;
            }
            ++lineLength;
        }
        folded += ch;
    }
    return folded;
}

// A CR may be the first half of a CR LF pair, and a high surrogate the first
// half of a pair: shown alone, the first would give an empty line.
bool waitsForNext(QChar ch) { return ch == QLatin1Char('\r') || ch.isHighSurrogate(); }

} // namespace

MessageTextEdit::MessageTextEdit(QWidget *parent)
    : QPlainTextEdit(parent), closeButton(nullptr), searchLineEdit(nullptr), findUpButton(nullptr),
      findDownButton(nullptr)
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
    QString piece = text;
    if (!pending.empty()) {
        // Keep a CR LF pair or a surrogate pair in one piece.
        QString &last = pending.back();
        const QChar held = last.at(last.size() - 1);
        if (waitsForNext(held)) {
            piece.prepend(held);
            last.chop(1);
            if (last.size() <= (pending.size() == 1 ? pendingStart : 0)) {
                pending.pop_back();
                pendingStart = 0;
            }
        }
    }
    pending.push_back(piece);
    if (!flushTimer.isActive())
        flushTimer.start(firstFlushDelayMs);
}

void MessageTextEdit::clearOutput()
{
    flushTimer.stop();
    pending.clear();
    pendingStart = 0;
    clear();
}

bool MessageTextEdit::onlyHeldBack() const
{
    return pending.empty()
        || (pending.size() == 1 && pending.front().size() - pendingStart == 1
            && waitsForNext(pending.front().back()));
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
    while (!onlyHeldBack()) {
        const QString &piece = pending.front();
        const int size = piece.size();
        int end = qMin(size, pendingStart + sliceChars);
        if (end < size) {
            // Never split a CR LF pair (it would show as an empty line) nor a surrogate pair.
            if ((piece.at(end - 1) == QLatin1Char('\r') && piece.at(end) == QLatin1Char('\n'))
                || piece.at(end - 1).isHighSurrogate())
                ++end;
        } else if (pending.size() == 1 && waitsForNext(piece.at(end - 1))) {
            --end;
        }
        const QString slice = piece.mid(pendingStart, end - pendingStart);
        const int lineLength = cursor.block().length() - 1;
        cursor.insertText(lineLength + slice.size() > longestLine ? foldLongLines(slice, lineLength) : slice);
        if (end == size) {
            pending.pop_front();
            pendingStart = 0;
        } else {
            pendingStart = end;
        }
        if (clock.elapsed() >= tickBudgetMs)
            break;
    }
    cursor.endEditBlock();

    if (!onlyHeldBack())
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
    if (!find(text))
        return;
    moveCursor(QTextCursor::End, QTextCursor::MoveAnchor);
    find(text, QTextDocument::FindBackward);
}

void MessageTextEdit::findDown()
{
    const QString text = searchLineEdit->text();
    if (find(text))
        return;
    if (!find(text, QTextDocument::FindBackward))
        return;
    moveCursor(QTextCursor::Start, QTextCursor::MoveAnchor);
    find(text);
}
