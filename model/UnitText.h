#pragma once

#include <string>

// A unit number from its text as atoi reads it (leading white space, sign,
// digits up to the first other character, 0 when there is no number), but a
// number beyond the int range gives the nearest limit rather than undefined behaviour.
int unitFromText(const std::string &text);
