#include "AsterVersions.h"

#include <algorithm>
#include <filesystem>
#include <locale>
#include <numeric>
#include <sstream>
#include <system_error>
#include <utility>
#include <vector>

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

// The key by which Windows (NTFS) lists a directory: the name upper-cased,
// compared code unit by code unit. A name that reads as a number is ASCII, so
// its bytes stand for its code units.
std::string listingKey(const std::string &name)
{
    std::string key = name;
    for (char &c : key)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return key;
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
    std::deque<std::string> listedNames;
    std::deque<std::string> listedScripts;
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
            listedNames.push_back(name);
            listedScripts.push_back(entryPath + separator + "bin" + separator + "run_aster.bat");
        }
        entries.increment(error);
        if (error)
            break;
    }

    // The first version is the one a study opens on: the same one on every
    // system, whatever order the file system lists its entries in.
    std::vector<std::size_t> order(listedNames.size());
    std::iota(order.begin(), order.end(), std::size_t(0));
    // Names equal but for letter case (a case-sensitive file system) go by their bytes.
    std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        return std::make_pair(listingKey(listedNames[a]), listedNames[a])
               < std::make_pair(listingKey(listedNames[b]), listedNames[b]);
    });
    for (const std::size_t i : order) {
        names.push_back(listedNames[i]);
        runScripts.push_back(listedScripts[i]);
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
