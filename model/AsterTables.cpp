/*
 * Defines the constant name tables shared by the file and parameter entries.
 */
#include "AsterTables.h"

// Positions here must stay in step with fileTypeIndex and with AsterFile's library index 11 and
// directory indices 3 and 10.
const std::vector<std::string> fileTypeNames = {"comm", "mail", "mess", "base", "mmed", "rmed",
                                                "msh",  "pos",  "dat",  "nom",  "repe", "libr"};

const std::map<std::string, int> fileTypeIndex = {
    {"comm", 0}, {"mail", 1}, {"mess", 2}, {"base", 3}, {"mmed", 4},  {"rmed", 5},
    {"msh", 6},  {"pos", 7},  {"dat", 8},  {"nom", 9},  {"repe", 10}, {"libr", 11}};

const std::map<int, int> defaultUnits = {{0, 1},  {1, 20}, {2, 6},  {3, 0}, {4, 20}, {5, 80},
                                         {6, 19}, {7, 37}, {8, 29}, {9, 0}, {10, 0}, {11, 38}};

// Index 8 is the empty name an unknown parameter reads as; index 6 makes a parameter of kind "A".
const std::vector<std::string> parameterNames = {
    "version", "time_limit", "memory_limit", "ncpus", "mpi_nbcpu", "actions", "args", "mode", ""};

const std::map<std::string, int> parameterIndex = {
    {"version", 0}, {"time_limit", 1}, {"tpmax", 1},   {"memory_limit", 2}, {"memjeveux", 2},
    {"ncpus", 3},   {"mpi_nbcpu", 4},  {"actions", 5}, {"args", 6},         {"mode", 7}};
