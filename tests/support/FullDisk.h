#pragma once

#include <QtGlobal>

namespace testsupport {

// While it lives, no file of this process grows beyond `bytes`: writes past
// that fail as on a full disk (EFBIG), and the signal that would end the
// process for it is ignored. Only where the system has such a limit.
class FullDisk
{
public:
    explicit FullDisk(qint64 bytes);
    ~FullDisk();
    FullDisk(const FullDisk &) = delete;
    FullDisk &operator=(const FullDisk &) = delete;

    static bool supported();

private:
    qint64 previousSoft = -1;
    bool active = false;
};

} // namespace testsupport
