#pragma once

#include <map>
#include <string>
#include <vector>

// The constant tables that name the study's entries. Built once, never changed.

// The twelve file-type names by index: comm, mail, mess, base, mmed, rmed, msh, pos, dat, nom, repe, libr.
extern const std::vector<std::string> fileTypeNames;
// Each file-type name back to its index; exact, case-sensitive.
extern const std::map<std::string, int> fileTypeIndex;
// Default unit number of each file-type index.
extern const std::map<int, int> defaultUnits;
// Canonical parameter names by id 0..7, then the empty name for id 8 (unknown).
extern const std::vector<std::string> parameterNames;
// Parameter names, aliases included ("tpmax", "memjeveux"), to their ids.
extern const std::map<std::string, int> parameterIndex;
