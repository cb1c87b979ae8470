/*
 * Builds a parameter from a name and a value text, resolving the name through the shared parameter
 * table to a canonical id. An unknown name keeps id 8, which reads as invalid and names the empty
 * string. Only the alias "memjeveux" changes the value: its leading number, in megawords, is
 * converted to megabytes and written back in general notation. A value with no number, or one out
 * of range, throws.
 */
#include "AsterParameter.h"

#include "AsterTables.h"
#include "WhiteSpace.h"

#include <cmath>
#include <locale>
#include <sstream>
#include <stdexcept>

namespace {

const int unknownId = 8;
const int argumentsId = 6;

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// The number at the start of the text: blanks, sign, digits with "." and an
// optional exponent, read in the classic locale whatever the process locale is.
double leadingNumber(const std::string &text)
{
    std::size_t pos = 0;
    while (pos < text.size() && isWhiteSpace(text[pos]))
        ++pos;
    const std::size_t start = pos;
    if (pos < text.size() && (text[pos] == '+' || text[pos] == '-'))
        ++pos;
    std::size_t digits = 0;
    while (pos < text.size() && isDigit(text[pos])) {
        ++pos;
        ++digits;
    }
    if (pos < text.size() && text[pos] == '.') {
        ++pos;
        while (pos < text.size() && isDigit(text[pos])) {
            ++pos;
            ++digits;
        }
    }
    // ".5" passes with one digit; "-." or "abc" throws.
    if (digits == 0)
        throw std::invalid_argument("memjeveux: no number in \"" + text + "\"");
    // The exponent belongs to the number only when digits follow it.
    if (pos < text.size() && (text[pos] == 'e' || text[pos] == 'E')) {
        std::size_t exponent = pos + 1;
        if (exponent < text.size() && (text[exponent] == '+' || text[exponent] == '-'))
            ++exponent;
        if (exponent < text.size() && isDigit(text[exponent])) {
            while (exponent < text.size() && isDigit(text[exponent]))
                ++exponent;
            pos = exponent;
        }
    }

    // Example: "12.5e3kB" reads "12.5e3" as 12500. In "1e" the bare exponent is left out and 1 is
    // read.
    std::istringstream in(text.substr(start, pos - start));
    in.imbue(std::locale::classic());
    double number = 0.0;
    in >> number;
    // A value beyond the double range fails the read or yields infinity; both throw.
    if (in.fail() || std::isinf(number))
        throw std::out_of_range("memjeveux: number out of range in \"" + text + "\"");
    return number;
}

std::string generalNotation(double number)
{
    std::ostringstream out;
    out.imbue(std::locale::classic());
    out << number; // general notation, six significant digits
    return out.str();
}

} // namespace

AsterParameter::AsterParameter(const std::string &name, const std::string &value_)
    : id(unknownId), value(value_), isArgument(false)
{
    const auto found = parameterIndex.find(name);
    if (found == parameterIndex.end())
        return;
    id = found->second;
    // The old name counts in megawords of 8 bytes; memory_limit is in megabytes.
    if (name == "memjeveux") {
        // Example: "2000" gives "16000", and "1234567" gives "9.87654e+06". Text after the number
        // is dropped.
        const double megabytes = leadingNumber(value) * 8;
        // A finite number near the double limit can still overflow when multiplied by 8.
        if (std::isinf(megabytes))
            throw std::out_of_range("memjeveux: \"" + value + "\" is too large");
        value = generalNotation(megabytes);
    }
    isArgument = id == argumentsId;
}

bool AsterParameter::isValid() const
{
    return id != unknownId;
}

std::string AsterParameter::getKind() const
{
    return isArgument ? "A" : "P";
}

std::string AsterParameter::getName() const
{
    return parameterNames.at(static_cast<std::size_t>(id));
}

int AsterParameter::getId() const
{
    return id;
}

std::string AsterParameter::getValue() const
{
    return value;
}
