#include "ReadFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace platform {

namespace {

ReadResult fromKind(const struct stat &info, std::uintmax_t limit)
{
    if (!S_ISREG(info.st_mode))
        return ReadResult::NotRegular;
    if (info.st_size < 0 || static_cast<std::uintmax_t>(info.st_size) > limit)
        return ReadResult::TooLarge;
    return ReadResult::Read;
}

ReadResult openFailure(int error)
{
    return error == ENOENT || error == ENOTDIR ? ReadResult::Missing : ReadResult::Unreadable;
}

// Up to one byte past the limit, so that a file that grew since it was looked
// at is told apart from one that holds exactly the limit.
ReadResult readAll(int fd, std::uintmax_t limit, std::string &content)
{
    const std::size_t wanted = static_cast<std::size_t>(limit) + 1;
    char buffer[65536];
    while (content.size() < wanted) {
        const std::size_t chunk = std::min(sizeof buffer, wanted - content.size());
        const ssize_t got = read(fd, buffer, chunk);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return ReadResult::Unreadable;
        if (got == 0)
            return ReadResult::Read;
        content.append(buffer, static_cast<std::size_t>(got));
    }
    return ReadResult::TooLarge;
}

} // namespace

ReadResult readRegularFile(const std::string &path, std::uintmax_t limit, std::string &content)
{
    content.clear();
    struct stat info;
    if (stat(path.c_str(), &info) != 0)
        return openFailure(errno);
    ReadResult result = fromKind(info, limit);
    if (result != ReadResult::Read)
        return result;
    // Non-blocking, so that a FIFO put at the path since it was looked at
    // opens at once, to be refused below.
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return openFailure(errno);
    if (fstat(fd, &info) != 0)
        result = ReadResult::Unreadable;
    else
        result = fromKind(info, limit);
    if (result == ReadResult::Read) {
        content.reserve(static_cast<std::size_t>(info.st_size));
        result = readAll(fd, limit, content);
    }
    close(fd);
    if (result != ReadResult::Read)
        std::string().swap(content);
    return result;
}

} // namespace platform
