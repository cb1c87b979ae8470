#pragma once

// White space as the study's readers take it: what the C locale counts as
// such (blank, tab, line feed, vertical tab, form feed, carriage return),
// whatever locale the process runs in. Bytes of UTF-8 sequences never are.
constexpr bool isWhiteSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}
