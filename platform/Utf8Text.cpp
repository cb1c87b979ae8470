/*
 * Checks a byte range for well-formed UTF-8 one sequence at a time: the lead byte fixes the length
 * and the allowed range of the second byte, later bytes must be continuation bytes, and the first
 * bad byte returns false.
 */
#include "Utf8Text.h"

namespace platform {

bool isValidUtf8(const char *data, std::size_t size)
{
    const auto *bytes = reinterpret_cast<const unsigned char *>(data);
    std::size_t at = 0;
    while (at < size) {
        const unsigned char lead = bytes[at];
        if (lead < 0x80) {
            ++at;
            continue;
        }
        std::size_t length = 0;
        // The range the second byte may take narrows for the leads whose
        // shortest forms, surrogates or code points past U+10FFFF it would allow.
        unsigned char low = 0x80;
        unsigned char high = 0xBF;
        // Leads C0, C1 and F5 to FF, and continuation bytes 80 to BF met as a lead, reach the
        // final else and fail.
        if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            if (lead == 0xE0)
                low = 0xA0;
            else if (lead == 0xED)
                high = 0x9F;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            if (lead == 0xF0)
                low = 0x90;
            else if (lead == 0xF4)
                high = 0x8F;
        } else {
            return false;
        }
        // The length check comes first so that no byte past the end is read.
        if (size - at < length || bytes[at + 1] < low || bytes[at + 1] > high)
            return false;
        for (std::size_t i = 2; i < length; ++i)
            if (bytes[at + i] < 0x80 || bytes[at + i] > 0xBF)
                return false;
        at += length;
    }
    return true;
}

} // namespace platform
