#include "AsterVersions.h"

#include <filesystem>
#include <locale>
#include <sstream>
#include <system_error>

namespace fs = std::filesystem;

namespace {

// True when the whole name reads as one float in the classic locale.
bool readsAsNumber(const std::string &name)
{
    std::istringstream in(name);
    in.imbue(std::locale::classic());
    float value = 0.0f;
    in >> value;
    return in.eof() && !in.fail() && !in.bad();
}

} // namespace

AsterVersions::AsterVersions(const std::string &directory)
{
    const fs::path scanned = fs::u8path(directory);
    const std::string separator(1, static_cast<char>(fs::path::preferred_separator));
    std::error_code error;
    // A directory that is missing or cannot be listed has no versions.
    fs::directory_iterator entries(scanned, error);
    if (error)
        return;
    for (const fs::directory_iterator end; entries != end;) {
        std::string name;
        try {
            name = entries->path().filename().u8string();
        } catch (const std::system_error &) {
            // A name with no UTF-8 form (a lone UTF-16 surrogate on Windows) is no
            // version; converting it throws, and the scan must still give its lists.
        }
        if (readsAsNumber(name)) {
            const std::string entryPath = (scanned / entries->path().filename()).u8string();
            names.push_back(name);
            runScripts.push_back(entryPath + separator + "bin" + separator + "run_aster.bat");
        }
        entries.increment(error);
        if (error)
            break;
    }
}

std::deque<std::string> AsterVersions::getNames() const
{
    return names;
}

std::deque<std::string> AsterVersions::getRunScripts() const
{
    return runScripts;
}
