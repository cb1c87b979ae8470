#include "OutputLineAssembler.h"

#include <QtGlobal>

namespace {

// The characters that end a paragraph when inserted into a text document
// (the last two mark frames there), so that the length counted here is the
// length of the document's last line.
bool endsLine(QChar ch)
{
    const char16_t c = ch.unicode();
    return c == u'\n' || c == u'\r' || c == 0x2029 || c == 0xFDD0 || c == 0xFDD1;
}

bool isPair(QChar first, QChar second)
{
    return (first == QLatin1Char('\r') && second == QLatin1Char('\n'))
        || (first.isHighSurrogate() && second.isLowSurrogate());
}

// The first half of a pair, possibly: it waits until the next character is known.
bool waitsForNext(QChar ch) { return ch == QLatin1Char('\r') || ch.isHighSurrogate(); }

} // namespace

OutputLineAssembler::OutputLineAssembler(int longest) : longestLine(qMax(longest, 1)) {}

void OutputLineAssembler::append(const QString &text)
{
    if (!text.isEmpty())
        pending.push_back(text);
}

bool OutputLineAssembler::hasReady() const
{
    if (pending.empty())
        return false;
    const QString &last = pending.back();
    return pending.size() > 1 || last.size() - pendingStart > 1 || !waitsForNext(last.back());
}

QString OutputLineAssembler::take(int maxChars)
{
    if (!hasReady())
        return QString();
    const QString &piece = pending.front();
    const int size = piece.size();
    int end = qMin(size, pendingStart + qMax(maxChars, 1));
    if (end < size) {
        if (isPair(piece.at(end - 1), piece.at(end)))
            ++end;
    } else if (pending.size() == 1 && waitsForNext(piece.at(end - 1))) {
        --end;
    }
    QString slice = piece.mid(pendingStart, end - pendingStart);
    if (end < size) {
        pendingStart = end;
    } else {
        pending.pop_front();
        pendingStart = 0;
        // A pair whose second half came with the next piece.
        if (!pending.empty() && isPair(slice.back(), pending.front().front())) {
            slice += pending.front().front();
            if (pending.front().size() == 1)
                pending.pop_front();
            else
                pendingStart = 1;
        }
    }
    return fold(slice);
}

void OutputLineAssembler::clear()
{
    pending.clear();
    pendingStart = 0;
    lineLength = 0;
}

QString OutputLineAssembler::fold(const QString &slice)
{
    if (lineLength + slice.size() <= longestLine) {
        // No line can grow past the limit here: only find where the last one stands.
        int i = slice.size();
        while (i > 0 && !endsLine(slice.at(i - 1)))
            --i;
        lineLength = i == 0 ? lineLength + slice.size() : slice.size() - i;
        return slice;
    }
    QString folded;
    folded.reserve(slice.size() + slice.size() / longestLine + 1);
    for (const QChar ch : slice) {
        if (endsLine(ch)) {
            lineLength = 0;
        } else {
            // Never between the halves of a surrogate pair: that line is one longer.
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
