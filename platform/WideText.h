#pragma once

#include <string>

// Windows only: UTF-8 text as the system's wide-character calls take it.
namespace platform {

// Empty for the empty text, and for text that is not valid UTF-8, so that a
// mangled path never names another file.
std::wstring wideText(const std::string &utf8);

} // namespace platform
