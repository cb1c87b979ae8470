/*
 * Wraps a path in double quotes for a batch script's command line, refusing any path that cmd.exe
 * would not keep as one plain word.
 */
#include "CmdLine.h"

namespace platform {

std::optional<std::string> cmdQuotedArgument(const std::string &path)
{
    if (path.empty())
        return std::nullopt;
    for (const char c : path) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '%' || c == '!' || c == '"' || byte < 0x20 || byte == 0x7F)
            return std::nullopt;
    }
    return '"' + path + '"';
}

} // namespace platform
