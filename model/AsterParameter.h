#pragma once

#include <string>

// One run parameter: a known name (aliases resolved) and its value text.
class AsterParameter
{
public:
    // Throws std::invalid_argument / std::out_of_range for a "memjeveux" value
    // that does not begin with a number / lies outside the range of a double.
    AsterParameter(const std::string &name, const std::string &value);

    bool isValid() const;
    std::string getKind() const;
    std::string getName() const;
    int getId() const;
    std::string getValue() const;

private:
    int id;
    std::string value;
    bool isArgument;
};
