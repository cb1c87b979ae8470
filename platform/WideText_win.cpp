/*
 * Converts UTF-8 to UTF-16 with two calls: the first, given no buffer, measures; the second fills
 * a string of exactly that size.
 */
#include "WideText.h"

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

namespace platform {

std::wstring wideText(const std::string &utf8)
{
    if (utf8.empty())
        return {};
    const int size = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), static_cast<int>(utf8.size()),
                                         nullptr, 0);
    // Zero also comes when MB_ERR_INVALID_CHARS rejects a byte.
    if (size <= 0)
        return {};
    std::wstring out(static_cast<std::size_t>(size), L'\0');
    MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), static_cast<int>(utf8.size()), &out[0], size);
    return out;
}

} // namespace platform
