#pragma once

#include "Processes.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// The process tree of a run and the Abort and Kill selections over it. The
// rules work on the snapshots and names they are given, so any snapshot can be
// tried on them; the last functions apply them to this system's processes.
namespace platform {

using PidList = std::vector<std::uint32_t>;
// Level 0 holds the run's process alone, level n+1 the children of level n.
using ProcessLevels = std::vector<ProcessList>;
// Given the pids whose children are sought: a snapshot with their creation
// times and those of their children (processSnapshot(parents)).
using SnapshotSource = std::function<ProcessList(const PidList &parents)>;
using NameSource = std::function<std::string(std::uint32_t)>;
// Given each level as soon as it is found, before its children are sought.
using LevelHold = std::function<void(const ProcessList &)>;

// The children of `parent` in a snapshot, in snapshot order: the entries that
// name it as their parent and were created no earlier than it. A parent id
// outlives its process and may come to name a later process that reuses the
// pid, so an older process naming it is no child, and once the pid names
// another process, neither is anything created after that one. An entry whose
// creation time is unknown cannot be told apart and does not count.
ProcessList childEntries(const ProcessList &snapshot, const ProcessEntry &parent);

// The same for parents known by their pids alone, as the snapshot shows them,
// each parent's children after those of the one before; nothing for a parent
// that is not in the snapshot.
PidList childPids(const ProcessList &snapshot, const PidList &parentPids);

// The tree below `root`, level by level: one snapshot gives the children of a
// whole level. The walk ends at the first level without children and never
// takes a pid twice. `hold`, when given, gets the root (once a snapshot has
// given its creation time) and then each new level, before any of their
// children are sought.
ProcessLevels processTreeLevels(std::uint32_t root, const SnapshotSource &snapshot,
                                const LevelHold &hold = nullptr);

// Every process of the tree, deepest level first, each level in its own order:
// the root comes last.
ProcessList killSelection(const ProcessLevels &levels);

// From the deepest level up, the first level that holds at least one process
// named `pythonName` and exactly as many named `teeName` (names compared
// exactly, after simplified()): its python processes, in level order. Empty
// when no level qualifies.
ProcessList abortSelection(const ProcessLevels &levels, const NameSource &name, const std::string &pythonName,
                           const std::string &teeName);

// Blanks, tabs and line ends trimmed at both ends, and each run of them inside made one blank.
std::string simplified(const std::string &text);

// The children of the processes, from one snapshot taken for them.
PidList childPids(const PidList &parentPids);

// The Abort (abort true) or Kill selection of the tree below `root`, on this
// system's processes, each with the creation time that terminateProcess
// checks. The Kill walk holds each process as it finds it (holdProcesses), so
// that nothing it starts meanwhile escapes the walk: what it gives is meant to
// be ended. Empty for root 0.
ProcessList processTreeSelection(std::uint32_t root, bool abort, const std::string &pythonName,
                                 const std::string &teeName);

} // namespace platform
