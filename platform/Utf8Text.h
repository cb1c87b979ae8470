#pragma once

#include <cstddef>
#include <string>

// Whether bytes are well-formed UTF-8: no stray or missing continuation byte,
// no overlong form, no surrogate, nothing past U+10FFFF. Text that fails is
// never decoded into the program, where it would turn into U+FFFD and be
// written back in place of the bytes it came from. Here, below the model, so
// that every reader shares it.
namespace platform {

bool isValidUtf8(const char *data, std::size_t size);

inline bool isValidUtf8(const std::string &text)
{
    return isValidUtf8(text.data(), text.size());
}

} // namespace platform
