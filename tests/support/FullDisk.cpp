/*
 * Lowers the process's soft file-size limit for the object's lifetime and puts the earlier soft
 * value back in the destructor, leaving the hard limit as it was; supported() reports whether this
 * platform has the limit.
 */
#include "FullDisk.h"

#ifdef Q_OS_UNIX
#include <csignal>
#include <sys/resource.h>
#endif

namespace testsupport {

bool FullDisk::supported()
{
#ifdef Q_OS_UNIX
    return true;
#else
    return false;
#endif
}

FullDisk::FullDisk(qint64 bytes)
{
#ifdef Q_OS_UNIX
    struct rlimit limit;
    if (getrlimit(RLIMIT_FSIZE, &limit) != 0)
        return;
    previousSoft = static_cast<qint64>(limit.rlim_cur);
    std::signal(SIGXFSZ, SIG_IGN);
    limit.rlim_cur = static_cast<rlim_t>(bytes);
    // Only a successful setrlimit lets the destructor restore anything.
    active = setrlimit(RLIMIT_FSIZE, &limit) == 0;
#else
    Q_UNUSED(bytes);
#endif
}

FullDisk::~FullDisk()
{
#ifdef Q_OS_UNIX
    if (!active)
        return;
    struct rlimit limit;
    getrlimit(RLIMIT_FSIZE, &limit);
    limit.rlim_cur = static_cast<rlim_t>(previousSoft);
    setrlimit(RLIMIT_FSIZE, &limit);
    std::signal(SIGXFSZ, SIG_DFL);
#endif
}

} // namespace testsupport
