#include "SafeFile.h"

#include "SafeFileTemporary.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <vector>

namespace platform {

namespace {

using safefile::Outcome;
using safefile::randomPart;
using safefile::temporaryExtra;

bool writeAll(int fd, const std::string &content)
{
    std::size_t done = 0;
    while (done < content.size()) {
        const ssize_t written = pwrite(fd, content.data() + done, content.size() - done, static_cast<off_t>(done));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        done += static_cast<std::size_t>(written);
    }
    return true;
}

// close() can report a failed write of data still in flight.
bool closeChecked(int fd)
{
    return close(fd) == 0 || errno == EINTR;
}

std::string directoryOf(const std::string &path)
{
    const std::string::size_type slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string nameOf(const std::string &path)
{
    const std::string::size_type slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A rename lasts only once the directory that holds it is on disk.
void syncDirectory(const std::string &directory)
{
    const int fd = open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    fsync(fd);
    close(fd);
}

// The names of the file's extended attributes (user notes, security labels,
// the ACL), or nothing when the system keeps none.
bool attributeNames(const std::string &path, std::vector<std::string> &names)
{
    names.clear();
    std::vector<char> list;
    for (;;) {
        const ssize_t size = listxattr(path.c_str(), nullptr, 0);
        if (size < 0)
            return errno == ENOTSUP;
        list.resize(static_cast<std::size_t>(size));
        const ssize_t got = size == 0 ? 0 : listxattr(path.c_str(), list.data(), list.size());
        if (got >= 0) {
            list.resize(static_cast<std::size_t>(got));
            break;
        }
        if (errno != ERANGE) // ERANGE: the list grew meanwhile
            return false;
    }
    for (std::size_t at = 0; at < list.size();) {
        const std::string name(list.data() + at);
        names.push_back(name);
        at += name.size() + 1;
    }
    return true;
}

bool attributeValue(const std::string &path, int fd, const std::string &name, std::string &value)
{
    for (;;) {
        const ssize_t size = fd >= 0 ? fgetxattr(fd, name.c_str(), nullptr, 0)
                                     : getxattr(path.c_str(), name.c_str(), nullptr, 0);
        if (size < 0)
            return false;
        value.resize(static_cast<std::size_t>(size));
        const ssize_t got = size == 0 ? 0
                            : fd >= 0 ? fgetxattr(fd, name.c_str(), &value[0], value.size())
                                      : getxattr(path.c_str(), name.c_str(), &value[0], value.size());
        if (got >= 0) {
            value.resize(static_cast<std::size_t>(got));
            return true;
        }
        if (errno != ERANGE)
            return false;
    }
}

// Gives the new file the extended attributes of the file it replaces, which
// a new file does not get by itself. False when one of them cannot be given
// (a security label that only the administrator may set, for one).
bool copyAttributes(const std::string &from, int to)
{
    std::vector<std::string> names;
    if (!attributeNames(from, names))
        return false;
    for (const std::string &name : names) {
        std::string value;
        if (!attributeValue(from, -1, name, value)) {
            if (errno == ENODATA) // removed meanwhile
                continue;
            return false;
        }
        // A label the system gave the new file already needs no right to set.
        std::string made;
        if (attributeValue({}, to, name, made) && made == value)
            continue;
        if (fsetxattr(to, name.c_str(), value.data(), value.size(), 0) != 0)
            return false;
    }
    return true;
}

// Takes from the new file the access ACL that the directory's default ACL gave
// it, which the file it replaces may not have had: the old file's own ACL, if
// any, is given back with its other attributes. False when it cannot be taken.
bool dropInheritedAcl(int fd)
{
    return fremovexattr(fd, "system.posix_acl_access") == 0 || errno == ENODATA || errno == ENOTSUP;
}

// Removes the file that a failed save made, also through a link to it.
void removeMadeFile(const std::string &path)
{
    char *resolved = realpath(path.c_str(), nullptr);
    if (!resolved)
        return;
    unlink(resolved);
    std::free(resolved);
}

// Writes over the file's own bytes: the one way that keeps its other names,
// its owner and everything else it has. Space for a longer content is taken
// first, so that a full disk fails before anything of the old content goes.
bool writeInPlace(const std::string &path, const std::string &content, bool create)
{
    // Non-blocking, so that a FIFO put at the path since it was looked at
    // opens at once, or fails to for want of a reader, and is refused below.
    const int flags = O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
    bool created = false;
    int fd = -1;
    if (create) {
        fd = open(path.c_str(), flags | O_CREAT | O_EXCL, 0666);
        created = fd >= 0;
        // O_EXCL refuses a link even when the file it names is yet to be made:
        // then the file is made through the link, and is this save's own.
        if (fd < 0 && errno == EEXIST) {
            fd = open(path.c_str(), flags);
            if (fd < 0 && errno == ENOENT) {
                fd = open(path.c_str(), flags | O_CREAT, 0666);
                created = fd >= 0;
            }
        }
    } else {
        fd = open(path.c_str(), flags);
    }
    if (fd < 0)
        return false;
    struct stat info;
    bool ok = fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
    // What a link led to that is no regular file was not made here, and stays.
    created = created && ok;
    if (ok) { // a regular file: the writes may wait again
        const int status = fcntl(fd, F_GETFL);
        ok = status != -1 && fcntl(fd, F_SETFL, status & ~O_NONBLOCK) == 0;
    }
    if (ok && static_cast<std::size_t>(info.st_size) < content.size()) {
        const int reserved = posix_fallocate(fd, 0, static_cast<off_t>(content.size()));
        ok = reserved != ENOSPC && reserved != EDQUOT && reserved != EFBIG;
    }
    ok = ok && writeAll(fd, content);
    ok = ok && ftruncate(fd, static_cast<off_t>(content.size())) == 0;
    ok = ok && fsync(fd) == 0;
    ok = closeChecked(fd) && ok;
    if (!ok && created)
        removeMadeFile(path);
    return ok;
}

// Writes the content to a new file beside the target and renames it over the
// target once it is on disk. `existing` describes the file it replaces, if any.
Outcome replaceThroughTemporary(const std::string &target, const std::string &content,
                                const struct stat *existing)
{
    if (nameOf(target).size() + temporaryExtra > NAME_MAX)
        return Outcome::WriteInPlace;
    std::string temporary;
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        temporary = target + "." + randomPart() + ".tmp";
        fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, existing ? 0600 : 0666);
        if (fd >= 0 || errno == EEXIST || errno == EINTR)
            continue;
        // A directory that takes no new file, or a name the system refuses.
        if (errno == EACCES || errno == EPERM || errno == ENAMETOOLONG)
            return Outcome::WriteInPlace;
        return Outcome::Failed;
    }
    if (fd < 0)
        return Outcome::Failed;

    const auto discard = [&](Outcome outcome) {
        close(fd);
        unlink(temporary.c_str());
        return outcome;
    };
    if (existing) {
        // The new file must keep the old one's owner, group and mode. Only root
        // may give a file to another owner, and a user only the groups they
        // are in: when that fails, the file is written in place.
        struct stat made;
        if (fstat(fd, &made) != 0)
            return discard(Outcome::Failed);
        if ((made.st_uid != existing->st_uid || made.st_gid != existing->st_gid)
            && fchown(fd, existing->st_uid, existing->st_gid) != 0)
            return discard(Outcome::WriteInPlace);
        // Before the mode: while an ACL is on, the group bits of the mode set
        // its mask, and the old mode's would let in the users that it names.
        if (!dropInheritedAcl(fd))
            return discard(Outcome::WriteInPlace);
        if (fchmod(fd, existing->st_mode & 07777) != 0)
            return discard(Outcome::WriteInPlace);
        // After the mode: setting the ACL sets the group bits of the mode too.
        if (!copyAttributes(target, fd))
            return discard(Outcome::WriteInPlace);
    }
    if (!writeAll(fd, content) || fsync(fd) != 0)
        return discard(Outcome::Failed);
    if (!closeChecked(fd)) {
        unlink(temporary.c_str());
        return Outcome::Failed;
    }
    if (rename(temporary.c_str(), target.c_str()) != 0) {
        unlink(temporary.c_str());
        return Outcome::Failed;
    }
    syncDirectory(directoryOf(target));
    return Outcome::Saved;
}

} // namespace

bool saveFile(const std::string &path, const std::string &content)
{
    if (path.empty())
        return false;

    // Through a link, the file it names is saved and the link stays.
    std::string target = path;
    struct stat linkInfo;
    if (lstat(path.c_str(), &linkInfo) == 0 && S_ISLNK(linkInfo.st_mode)) {
        char *resolved = realpath(path.c_str(), nullptr);
        if (!resolved)
            return errno == ENOENT && writeInPlace(path, content, true); // a link to a file yet to be made
        target = resolved;
        std::free(resolved);
    }

    struct stat info;
    const bool exists = stat(target.c_str(), &info) == 0;
    if (!exists && errno != ENOENT)
        return false;
    if (exists) {
        if (!S_ISREG(info.st_mode))
            return false;
        // The system's own answer for this user: the owner's bits alone say nothing
        // about a group- or other-writable file, nor about the owner being root.
        if (faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0)
            return false;
        // A new file would take the place of only one of its names.
        if (info.st_nlink > 1)
            return writeInPlace(target, content, false);
    }
    const Outcome outcome = replaceThroughTemporary(target, content, exists ? &info : nullptr);
    return outcome == Outcome::Saved || (outcome == Outcome::WriteInPlace && writeInPlace(target, content, !exists));
}

} // namespace platform
