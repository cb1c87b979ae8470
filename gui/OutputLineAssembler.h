#pragma once

#include <QString>

#include <deque>

// Turns output that arrives in pieces into slices of text that, inserted one
// after another at the end of a text document, show the same lines as the
// whole output inserted at once, wherever the pieces and slices were cut:
// - a CR that ends the output so far may be the first half of a CR LF pair,
//   and a high surrogate the first half of a surrogate pair: it waits for the
//   character that follows, and a pair is never cut between two slices (a
//   CR LF cut in two shows as an extra empty line, a surrogate pair as two
//   broken characters);
// - a line longer than the given length is folded (a line break is added),
//   because a document lays out a paragraph as a whole, again each time it
//   grows, and a line of megabytes would freeze the view.
// Slices are bounded, so a flood can be shown over several turns of an event loop.
class OutputLineAssembler
{
public:
    explicit OutputLineAssembler(int longestLine);

    // Adds output at the end, exactly as written: no line break is implied.
    void append(const QString &text);
    // Whether take() has anything to give now.
    bool hasReady() const;
    // The next slice ready to be shown: at most maxChars characters of the
    // output (one more rather than cut a pair), plus the breaks of folded
    // lines. Empty when nothing is ready.
    QString take(int maxChars);
    // Drops the output not yet taken; what follows starts a new document.
    void clear();

private:
    QString fold(const QString &slice);

    const int longestLine;
    // Output not yet taken, as it came.
    std::deque<QString> pending;
    int pendingStart = 0; // how much of the first piece is already taken
    // Length of the last line taken so far, which the next slice continues.
    int lineLength = 0;
};
