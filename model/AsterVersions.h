#pragma once

#include <deque>
#include <string>

// The solver versions found in one directory: entries whose whole name reads
// as a number, with the path of each one's run script, in the order in which
// Windows lists names (upper-cased, code unit by code unit) on every system.
class AsterVersions
{
public:
    explicit AsterVersions(const std::string &directory);

    std::deque<std::string> getNames() const;
    std::deque<std::string> getRunScripts() const;

private:
    std::deque<std::string> names;
    std::deque<std::string> runScripts;
};
