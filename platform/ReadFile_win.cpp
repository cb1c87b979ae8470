#include "ReadFile.h"
#include "WideText.h"

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <algorithm>

namespace platform {

namespace {

ReadResult openFailure(DWORD error)
{
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? ReadResult::Missing
                                                                          : ReadResult::Unreadable;
}

// What was opened: only a file on a disk is read; a pipe, a console or
// another device is not, nor a directory reached through a link.
ReadResult fromHandle(HANDLE file, std::uintmax_t limit, std::uintmax_t &size)
{
    if (GetFileType(file) != FILE_TYPE_DISK)
        return ReadResult::NotRegular;
    BY_HANDLE_FILE_INFORMATION information;
    if (!GetFileInformationByHandle(file, &information))
        return ReadResult::Unreadable;
    if (information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
        return ReadResult::NotRegular;
    size = (static_cast<std::uintmax_t>(information.nFileSizeHigh) << 32) | information.nFileSizeLow;
    return size > limit ? ReadResult::TooLarge : ReadResult::Read;
}

// Up to one byte past the limit, so that a file that grew since it was looked
// at is told apart from one that holds exactly the limit.
ReadResult readAll(HANDLE file, std::uintmax_t limit, std::string &content)
{
    const std::size_t wanted = static_cast<std::size_t>(limit) + 1;
    char buffer[65536];
    while (content.size() < wanted) {
        const DWORD chunk = static_cast<DWORD>(std::min(sizeof buffer, wanted - content.size()));
        DWORD got = 0;
        if (!ReadFile(file, buffer, chunk, &got, nullptr))
            return ReadResult::Unreadable;
        if (got == 0)
            return ReadResult::Read;
        content.append(buffer, got);
    }
    return ReadResult::TooLarge;
}

} // namespace

ReadResult readRegularFile(const std::string &path, std::uintmax_t limit, std::string &content)
{
    content.clear();
    const std::wstring name = wideText(path);
    if (name.empty())
        return path.empty() ? ReadResult::Missing : ReadResult::Unreadable;
    // A directory is told from its attributes: opening one needs a flag that
    // is not given below, and would fail as if access were denied.
    const DWORD attributes = GetFileAttributesW(name.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return openFailure(GetLastError());
    if (attributes & FILE_ATTRIBUTE_DIRECTORY)
        return ReadResult::NotRegular;
    // Opening a pipe or a device does not wait; whatever it is, it is told
    // from the handle before a byte is read.
    HANDLE file = CreateFileW(name.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return openFailure(GetLastError());
    std::uintmax_t size = 0;
    ReadResult result = fromHandle(file, limit, size);
    if (result == ReadResult::Read) {
        content.reserve(static_cast<std::size_t>(size));
        result = readAll(file, limit, content);
    }
    CloseHandle(file);
    if (result != ReadResult::Read)
        std::string().swap(content);
    return result;
}

} // namespace platform
