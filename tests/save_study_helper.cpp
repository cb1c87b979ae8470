// Saves a small study to the path given, so that a test can watch a save run
// in a process of its own: as an ordinary user, or under strace.
// Exit status: 0 when ExportFile::write reports the study written, 1 when not.

#include "ExportFile.h"

#include <memory>

int main(int argc, char *argv[])
{
    if (argc != 2)
        return 2;
    const ExportFile study({std::make_shared<AsterFile>("comm", "new.comm", "D", 1)},
                           {std::make_shared<AsterParameter>("version", "15.4")});
    return study.write(argv[1]) ? 0 : 1;
}
