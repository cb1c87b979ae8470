/*
 * Declares the entry that the export file reads and writes. The constructor applies setType and
 * setFlags, so built and edited entries follow the same type mapping and flag rules.
 */
#pragma once

#include <string>

// One file or directory of a study: type, path, flags D/R/C and unit number.
class AsterFile
{
public:
    AsterFile(const std::string &type, const std::string &name, const std::string &flags, int unit);

    std::string getType() const;
    std::string getName() const;
    int getUnit() const;
    std::string getKind() const;
    std::string getFlags() const;
    bool isData() const;
    bool isResult() const;
    bool isCompressed() const;
    bool isValid() const;

    // Returns whether the new type is a directory type.
    bool setType(const std::string &type);
    void setName(const std::string &name);
    void setUnit(int unit);
    void setFlags(const std::string &flags);

private:
    int typeIndex;
    std::string name;
    int unit;
    bool isDirectory;
    bool flagD;
    bool flagR;
    bool flagC;
};
