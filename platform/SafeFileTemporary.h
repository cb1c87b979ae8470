#pragma once

#include <random>
#include <string>

// What the safe save of each system shares: how the save through a temporary
// file ended, and that file's name beside the target.
namespace platform::safefile {

enum class Outcome { Saved, Failed, WriteInPlace };

// The temporary file is the target's name with ".<8 characters>.tmp" added.
constexpr std::size_t temporaryExtra = 13;

// The 8 characters: lower-case letters and digits.
inline std::string randomPart()
{
    static const char characters[] = "0123456789abcdefghijklmnopqrstuvwxyz";
    std::random_device device;
    std::mt19937 generator(device());
    std::uniform_int_distribution<int> pick(0, 35);
    std::string part;
    for (int i = 0; i < 8; ++i)
        part += characters[pick(generator)];
    return part;
}

} // namespace platform::safefile
