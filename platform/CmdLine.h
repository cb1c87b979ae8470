#pragma once

#include <optional>
#include <string>

// Command-line text for a batch run script. cmd.exe reads the command line of
// a .bat a second time, so an argument must reach it as one quoted word.
namespace platform {

// The path in double quotes, as cmd.exe takes it for one plain argument.
// None when the path is empty or holds a character that cmd.exe expands or
// stops at even inside quotes: '%', '!' (delayed expansion may be on), '"',
// or a control character such as a line end.
std::optional<std::string> cmdQuotedArgument(const std::string &path);

} // namespace platform
