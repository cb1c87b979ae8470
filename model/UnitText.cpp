/*
 * Reads a signed decimal number from text the way atoi does, but clamps anything beyond the int
 * range to the nearest limit.
 */
#include "UnitText.h"

#include "WhiteSpace.h"

#include <climits>

int unitFromText(const std::string &text)
{
    std::size_t pos = 0;
    while (pos < text.size() && isWhiteSpace(text[pos]))
        ++pos;
    bool negative = false;
    if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) {
        negative = text[pos] == '-';
        ++pos;
    }
    // Accumulate towards the sign's limit so that INT_MIN itself is reachable.
    const long long limit = negative ? -static_cast<long long>(INT_MIN) : INT_MAX;
    long long magnitude = 0;
    for (; pos < text.size() && text[pos] >= '0' && text[pos] <= '9'; ++pos) {
        magnitude = magnitude * 10 + (text[pos] - '0');
        // For "-2147483649" the magnitude passes 2147483648 at the last digit and is held there,
        // giving INT_MIN; checking at each digit also keeps long long from overflowing.
        if (magnitude > limit) {
            magnitude = limit;
            break;
        }
    }
    return static_cast<int>(negative ? -magnitude : magnitude);
}
