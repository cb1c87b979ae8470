#pragma once

#include <cstdint>
#include <string>

// Reading a whole file whose path a user gave. Such a path may name a FIFO, a
// device, a socket or a directory, or a file far larger than the one meant:
// the kind and size are decided from the path before anything is opened, and
// again on what was opened (the path may change in between), so that reading
// neither blocks nor takes more memory than the limit. Standard library and
// the OS API only.
namespace platform {

enum class ReadResult {
    Read,       // the content holds the whole file
    Missing,    // nothing at the path, or a link to nothing
    NotRegular, // a directory, FIFO, device or socket: nothing read from it
    TooLarge,   // a regular file over the limit: nothing read from it
    Unreadable  // it could not be opened or read
};

// Reads the regular file at a UTF-8 path, following links, into the content
// when it holds at most `limit` bytes. The content is empty unless the result is Read.
ReadResult readRegularFile(const std::string &path, std::uintmax_t limit, std::string &content);

// The line of the content that begins at `start`, without its line feed; moves
// `start` past it. The last line needs no line feed.
inline std::string takeLine(const std::string &content, std::size_t &start)
{
    std::size_t end = content.find('\n', start);
    if (end == std::string::npos)
        end = content.size();
    std::string line = content.substr(start, end - start);
    start = end + 1;
    return line;
}

} // namespace platform
