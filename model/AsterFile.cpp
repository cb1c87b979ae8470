/*
 * Holds one study file entry, keeping its type as an index into the shared type tables and its D,
 * R and C flags as three booleans. The type decides the kind: setType maps an unknown name to
 * "libr" and marks "base" and "repe" as directories, which getKind writes as "R" rather than "F".
 */
#include "AsterFile.h"

#include "AsterTables.h"

namespace {

const int libraryTypeIndex = 11;

bool isDirectoryType(int index)
{
    return index == 3 || index == 10; // base, repe
}

} // namespace

AsterFile::AsterFile(const std::string &type, const std::string &name_, const std::string &flags,
                     int unit_)
    : typeIndex(libraryTypeIndex), name(name_), unit(unit_), isDirectory(false), flagD(false),
      flagR(false), flagC(false)
{
    setType(type);
    setFlags(flags);
}

std::string AsterFile::getType() const
{
    // at() holds because typeIndex only ever comes from fileTypeIndex or libraryTypeIndex.
    return fileTypeNames.at(static_cast<std::size_t>(typeIndex));
}

std::string AsterFile::getName() const
{
    return name;
}

int AsterFile::getUnit() const
{
    return unit;
}

std::string AsterFile::getKind() const
{
    return isDirectory ? "R" : "F";
}

std::string AsterFile::getFlags() const
{
    std::string flags;
    // Flags always come back in D, R, C order: setFlags("CDD") then gives "DC".
    if (flagD)
        flags += 'D';
    if (flagR)
        flags += 'R';
    if (flagC)
        flags += 'C';
    return flags;
}

bool AsterFile::isData() const
{
    return flagD;
}

bool AsterFile::isResult() const
{
    return flagR;
}

bool AsterFile::isCompressed() const
{
    return flagC;
}

bool AsterFile::isValid() const
{
    return true;
}

bool AsterFile::setType(const std::string &type)
{
    const auto found = fileTypeIndex.find(type);
    typeIndex = found != fileTypeIndex.end() ? found->second : libraryTypeIndex;
    isDirectory = isDirectoryType(typeIndex);
    return isDirectory;
}

void AsterFile::setName(const std::string &name_)
{
    name = name_;
}

void AsterFile::setUnit(int unit_)
{
    unit = unit_;
}

void AsterFile::setFlags(const std::string &flags)
{
    // Letters are matched exactly, so a lowercase "d" sets nothing, and other characters are
    // ignored.
    flagD = flags.find('D') != std::string::npos;
    flagR = flags.find('R') != std::string::npos;
    flagC = flags.find('C') != std::string::npos;
}
