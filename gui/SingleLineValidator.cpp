#include "SingleLineValidator.h"

namespace {

// What a reader of the export file (or the solver's Python) may take as the end
// of a line: LF, VT, FF, CR, NEL, and the Unicode line and paragraph separators.
bool isLineBreak(QChar c)
{
    switch (c.unicode()) {
    case 0x000A:
    case 0x000B:
    case 0x000C:
    case 0x000D:
    case 0x0085:
    case 0x2028:
    case 0x2029:
        return true;
    default:
        return false;
    }
}

} // namespace

SingleLineValidator::SingleLineValidator(QObject *parent) : QValidator(parent) {}

SingleLineValidator::~SingleLineValidator() = default;

QString SingleLineValidator::joinLines(const QString &text)
{
    QString joined;
    joined.reserve(text.size());
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (!isLineBreak(c)) {
            joined += c;
            continue;
        }
        joined += QLatin1Char(' ');
        if (c == QLatin1Char('\r') && i + 1 < text.size() && text.at(i + 1) == QLatin1Char('\n'))
            ++i;
    }
    return joined;
}

QValidator::State SingleLineValidator::validate(QString &input, int &pos) const
{
    const QString joined = joinLines(input);
    if (joined != input) {
        // The cursor stays after what was entered before it.
        pos = qMin(joinLines(input.left(pos)).size(), joined.size());
        input = joined;
    }
    return Acceptable;
}

void SingleLineValidator::fixup(QString &input) const
{
    input = joinLines(input);
}
