// Holds a file open the way another program (an editor, a viewer) would,
// while the Windows checks save over it.
//
// Arguments: path, sharing (letters r, w, d: FILE_SHARE_READ, _WRITE, _DELETE; - for none),
//            name of the event to set once the file is open,
//            name of the event that lets it go.
// Exit status: 0 after letting the file go, 1 when it cannot open the file or
// the events, 2 on wrong arguments. It lets go by itself after a minute, so
// that a check that dies cannot leave it behind for long.

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <string>

int wmain(int argc, wchar_t *argv[])
{
    if (argc != 5)
        return 2;
    DWORD sharing = 0;
    for (const wchar_t *c = argv[2]; *c; ++c) {
        if (*c == L'r')
            sharing |= FILE_SHARE_READ;
        else if (*c == L'w')
            sharing |= FILE_SHARE_WRITE;
        else if (*c == L'd')
            sharing |= FILE_SHARE_DELETE;
    }
    HANDLE ready = OpenEventW(EVENT_MODIFY_STATE, FALSE, argv[3]);
    HANDLE release = OpenEventW(SYNCHRONIZE, FALSE, argv[4]);
    if (!ready || !release)
        return 1;
    HANDLE file = CreateFileW(argv[1], GENERIC_READ, sharing, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return 1;
    SetEvent(ready);
    WaitForSingleObject(release, 60000);
    CloseHandle(file);
    CloseHandle(ready);
    CloseHandle(release);
    return 0;
}
