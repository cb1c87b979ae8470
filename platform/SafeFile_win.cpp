#include "SafeFile.h"
#include "WideText.h"

#include "SafeFileTemporary.h"

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <algorithm>

namespace platform {

namespace {

using safefile::Outcome;
using safefile::temporaryExtra;
// Longest name of one path component, in UTF-16 units.
constexpr std::size_t longestName = 255;
// A program that holds the study open (an editor, a virus scanner, a backup)
// usually lets it go within moments.
constexpr int replaceAttempts = 10;
constexpr DWORD replacePauseMs = 50;

std::wstring randomPart()
{
    const std::string part = safefile::randomPart();
    return std::wstring(part.begin(), part.end());
}

std::size_t nameLength(const std::wstring &path)
{
    const std::wstring::size_type separator = path.find_last_of(L"\\/");
    return separator == std::wstring::npos ? path.size() : path.size() - separator - 1;
}

bool setPosition(HANDLE file, std::size_t position)
{
    LARGE_INTEGER distance;
    distance.QuadPart = static_cast<LONGLONG>(position);
    return SetFilePointerEx(file, distance, nullptr, FILE_BEGIN) != 0;
}

bool writeAll(HANDLE file, const std::string &content)
{
    std::size_t done = 0;
    while (done < content.size()) {
        const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(content.size() - done, 1u << 30));
        DWORD written = 0;
        if (!WriteFile(file, content.data() + done, chunk, &written, nullptr) || written == 0)
            return false;
        done += written;
    }
    return true;
}

// Writes over the file's own bytes: the one way that keeps its other names,
// its security and its place while another program holds it open. Space for a
// longer content is taken first, so that a full disk fails before anything of
// the old content goes.
bool writeInPlace(const std::wstring &path, const std::string &content, bool create)
{
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              create ? CREATE_NEW : OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    LARGE_INTEGER size;
    bool ok = GetFileSizeEx(file, &size) != 0;
    if (ok && static_cast<std::size_t>(size.QuadPart) < content.size())
        ok = setPosition(file, content.size()) && SetEndOfFile(file);
    ok = ok && setPosition(file, 0) && writeAll(file, content);
    ok = ok && SetEndOfFile(file) && FlushFileBuffers(file);
    ok = CloseHandle(file) && ok;
    if (!ok && create)
        DeleteFileW(path.c_str());
    return ok;
}

bool heldByAnotherProgram(DWORD error)
{
    return error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION;
}

// Whether the file may be taken away from its name now: another program that
// holds it open without delete sharing prevents that, mostly for a moment
// only. Asked first, because a replace that fails may leave files behind.
DWORD waitUntilReplaceable(const std::wstring &target)
{
    DWORD error = ERROR_SUCCESS;
    for (int attempt = 0; attempt < replaceAttempts; ++attempt) {
        if (attempt > 0)
            Sleep(replacePauseMs);
        HANDLE probe = CreateFileW(target.c_str(), DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                   nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (probe != INVALID_HANDLE_VALUE) {
            CloseHandle(probe);
            return ERROR_SUCCESS;
        }
        error = GetLastError();
        if (!heldByAnotherProgram(error))
            break;
    }
    return error;
}

bool present(const std::wstring &path)
{
    return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// A name beside the target that no file has yet.
std::wstring freeName(const std::wstring &target, const wchar_t *ending)
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::wstring name = target + L"." + randomPart() + ending;
        if (!present(name) && GetLastError() == ERROR_FILE_NOT_FOUND)
            return name;
    }
    return {};
}

// Gives a file the empty name of the study, with the same patience as for a
// study that another program holds.
bool moveToEmptyName(const std::wstring &from, const std::wstring &to)
{
    for (int attempt = 0; attempt < replaceAttempts; ++attempt) {
        if (attempt > 0)
            Sleep(replacePauseMs);
        if (MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_WRITE_THROUGH))
            return true;
    }
    return false;
}

// Writes the content to a new file beside the target and puts it in the
// target's place once it is on disk. ReplaceFileW keeps what the old file had
// (attributes, security, creation time).
Outcome replaceThroughTemporary(const std::wstring &target, const std::string &content, bool exists)
{
    if (nameLength(target) + temporaryExtra > longestName || target.size() + temporaryExtra >= MAX_PATH)
        return Outcome::WriteInPlace;
    std::wstring temporary;
    HANDLE file = INVALID_HANDLE_VALUE;
    for (int attempt = 0; attempt < 100 && file == INVALID_HANDLE_VALUE; ++attempt) {
        temporary = target + L"." + randomPart() + L".tmp";
        file = CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file != INVALID_HANDLE_VALUE)
            break;
        const DWORD error = GetLastError();
        if (error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS)
            continue;
        // A directory that takes no new file, or a name the system refuses
        // (too long, which some systems report as a name not found).
        if (error == ERROR_ACCESS_DENIED || error == ERROR_FILENAME_EXCED_RANGE || error == ERROR_INVALID_NAME
            || error == ERROR_PATH_NOT_FOUND || error == ERROR_FILE_NOT_FOUND)
            return Outcome::WriteInPlace;
        return Outcome::Failed;
    }
    if (file == INVALID_HANDLE_VALUE)
        return Outcome::Failed;

    const bool written = writeAll(file, content) && FlushFileBuffers(file);
    if (!CloseHandle(file) || !written) {
        DeleteFileW(temporary.c_str());
        return Outcome::Failed;
    }

    if (!exists) {
        if (MoveFileExW(temporary.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
            return Outcome::Saved;
        DeleteFileW(temporary.c_str());
        return Outcome::Failed;
    }
    DWORD error = waitUntilReplaceable(target);
    if (error == ERROR_SUCCESS) {
        // With a backup name, a replace that fails halfway leaves the old
        // study under its own name or under the backup's, never under none.
        const std::wstring backup = freeName(target, L".bak");
        if (backup.empty()) {
            DeleteFileW(temporary.c_str());
            return Outcome::Failed;
        }
        if (ReplaceFileW(target.c_str(), temporary.c_str(), backup.c_str(), REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr,
                         nullptr)) {
            DeleteFileW(backup.c_str());
            return Outcome::Saved;
        }
        error = GetLastError();
        if (!present(target)) {
            // The old study went to the backup name and the new one could not
            // take its place (ERROR_UNABLE_TO_MOVE_REPLACEMENT_2): one of the
            // two must fill the study's name, the new one first.
            if (present(temporary) && moveToEmptyName(temporary, target)) {
                DeleteFileW(backup.c_str());
                return Outcome::Saved;
            }
            if (present(backup) && moveToEmptyName(backup, target))
                DeleteFileW(temporary.c_str());
            // Else both stay beside the study's name, whatever is left of them.
            return Outcome::Failed;
        }
        // The study kept its name; what the replace made beside it goes.
        DeleteFileW(backup.c_str());
    }
    DeleteFileW(temporary.c_str());
    // Still held by another program, or no right to remove the file's name:
    // its own bytes may yet be written.
    if (heldByAnotherProgram(error) || error == ERROR_ACCESS_DENIED || error == ERROR_UNABLE_TO_REMOVE_REPLACED)
        return Outcome::WriteInPlace;
    return Outcome::Failed;
}

} // namespace

bool saveFile(const std::string &path, const std::string &content)
{
    const std::wstring target = wideText(path);
    if (target.empty())
        return false;

    const DWORD attributes = GetFileAttributesW(target.c_str());
    const bool exists = attributes != INVALID_FILE_ATTRIBUTES;
    if (!exists) {
        const DWORD error = GetLastError();
        if (error != ERROR_FILE_NOT_FOUND)
            return false;
    } else {
        if ((attributes & FILE_ATTRIBUTE_DIRECTORY) || (attributes & FILE_ATTRIBUTE_READONLY))
            return false;
        // The system's answer for this user: may the file be opened for writing?
        HANDLE probe = CreateFileW(target.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                   nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        bool inPlace = (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0; // a link: write what it names
        if (probe == INVALID_HANDLE_VALUE) {
            // Held open by a program that shares no writing: the replace may still go through.
            if (GetLastError() != ERROR_SHARING_VIOLATION)
                return false;
        } else {
            BY_HANDLE_FILE_INFORMATION information;
            const bool known = GetFileInformationByHandle(probe, &information) != 0;
            const bool disk = GetFileType(probe) == FILE_TYPE_DISK;
            CloseHandle(probe);
            if (!disk)
                return false;
            // A new file would take the place of only one of its names.
            if (known && information.nNumberOfLinks > 1)
                inPlace = true;
        }
        if (inPlace)
            return writeInPlace(target, content, false);
    }
    const Outcome outcome = replaceThroughTemporary(target, content, exists);
    return outcome == Outcome::Saved || (outcome == Outcome::WriteInPlace && writeInPlace(target, content, !exists));
}

} // namespace platform
