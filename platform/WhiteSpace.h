#pragma once

// White space as the program reads it in export files and process names: what
// the C locale counts as such (blank, tab, line feed, vertical tab, form feed,
// carriage return), whatever locale the process runs in. Bytes of UTF-8
// sequences never are. Here, below the model, so that both layers share it.
constexpr bool isWhiteSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}
