/*
 * Finds the processes below a run's process, level by level, from process snapshots, and picks
 * which of them Abort or Kill ends. SnapshotIndex groups a snapshot's entries by pid and by parent
 * id. Its children() uses creation times to tell real children from processes that name a reused
 * pid. processTreeLevels asks a fresh snapshot for each level, fills in creation times still
 * unknown, and keeps a set of pids already taken. killSelection and abortSelection read the
 * finished levels from the deepest up, and processTreeSelection joins them with this system's
 * snapshot, naming and holding functions.
 */
#include "ProcessTree.h"

#include "WhiteSpace.h"

#include <limits>
#include <set>
#include <unordered_map>

namespace platform {

namespace {

// The pids of the entries in the same order, to ask a snapshot about a whole level.
PidList pidsOf(const ProcessList &entries)
{
    PidList pids;
    pids.reserve(entries.size());
    for (const ProcessEntry &entry : entries)
        pids.push_back(entry.pid);
    return pids;
}

// A snapshot's entries by pid and by parent id, so that the children of a
// level of any width come from one pass over the snapshot.
class SnapshotIndex
{
public:
    // Keeps a reference to the snapshot, so the snapshot must outlive the index; each pid and each
    // parent id lists its entry positions in snapshot order.
    explicit SnapshotIndex(const ProcessList &snapshot) : entries(snapshot)
    {
        for (std::size_t i = 0; i < entries.size(); ++i) {
            byPid[entries[i].pid].push_back(i);
            byParent[entries[i].parentPid].push_back(i);
        }
    }

    // The first entry of the pid, in snapshot order.
    const ProcessEntry *find(std::uint32_t pid) const
    {
        const auto found = byPid.find(pid);
        return found == byPid.end() ? nullptr : &entries[found->second.front()];
    }

    ProcessList children(const ProcessEntry &parent) const
    {
        ProcessList result;
        // A parent whose time is unknown gets no children, since nothing can be dated against it.
        if (parent.creationTime == 0)
            return result;
        // Has the parent ended and its pid gone to a later process? Then only
        // what was created before that one can be the parent's. An unknown
        // time there leaves nothing that can be told apart.
        std::uint64_t createdBefore = std::numeric_limits<std::uint64_t>::max();
        const auto samePid = byPid.find(parent.pid);
        if (samePid != byPid.end()) {
            // Example: parent pid 40 created at 100, with pid 40 also listed at 500, so
            // createdBefore becomes 500. A child naming 40 created at 300 counts, and one at 600
            // does not. With several other entries of the pid, the last one listed sets the bound.
            for (const std::size_t i : samePid->second) {
                if (entries[i].creationTime != parent.creationTime)
                    createdBefore = entries[i].creationTime;
            }
        }
        const auto named = byParent.find(parent.pid);
        if (named == byParent.end())
            return result;
        for (const std::size_t i : named->second) {
            const ProcessEntry &entry = entries[i];
            // An entry that names itself as its parent is skipped, as is any entry with no time.
            if (entry.pid == parent.pid || entry.creationTime == 0)
                continue;
            // The lower bound is inclusive, so a child created in the same tick as its parent
            // still counts.
            if (entry.creationTime >= parent.creationTime && entry.creationTime < createdBefore)
                result.push_back(entry);
        }
        return result;
    }

private:
    const ProcessList &entries;
    std::unordered_map<std::uint32_t, std::vector<std::size_t>> byPid;
    std::unordered_map<std::uint32_t, std::vector<std::size_t>> byParent;
};

// Entries of the level whose creation time is not known yet (the root) take it from the snapshot.
void completeTimes(ProcessList &level, const SnapshotIndex &index)
{
    for (ProcessEntry &entry : level) {
        if (entry.creationTime != 0)
            continue;
        // A pid missing from the snapshot keeps time 0 and so finds no children later.
        if (const ProcessEntry *found = index.find(entry.pid))
            entry.creationTime = found->creationTime;
    }
}

} // namespace

ProcessList childEntries(const ProcessList &snapshot, const ProcessEntry &parent)
{
    // Builds a fresh index for each call; childPids builds one index for all of its parents.
    return SnapshotIndex(snapshot).children(parent);
}

PidList childPids(const ProcessList &snapshot, const PidList &parentPids)
{
    const SnapshotIndex index(snapshot);
    PidList pids;
    for (const std::uint32_t parentPid : parentPids) {
        // Each parent is taken as the snapshot's first entry of its pid, with that entry's
        // creation time. A pid given twice yields its children twice.
        if (const ProcessEntry *parent = index.find(parentPid)) {
            for (const ProcessEntry &child : index.children(*parent))
                pids.push_back(child.pid);
        }
    }
    return pids;
}

ProcessLevels processTreeLevels(std::uint32_t root, const SnapshotSource &snapshot, const LevelHold &hold)
{
    // The root starts with parent 0 and time 0; its time comes from the first snapshot taken.
    ProcessEntry rootEntry;
    rootEntry.pid = root;
    ProcessLevels levels{{rootEntry}};
    // Holds every pid taken so far, root included, so a pid met again at any level is not added a
    // second time.
    std::set<std::uint32_t> seen{root};
    if (hold) {
        // The root is held by its creation time too, so a snapshot comes
        // first; its children are then sought in one taken after the hold.
        const ProcessList entries = snapshot({root});
        completeTimes(levels.back(), SnapshotIndex(entries));
        hold(levels.back());
    }
    for (;;) {
        // Each pass takes a new snapshot asked about the whole last level, so children started
        // before that level was held are listed in it.
        const ProcessList entries = snapshot(pidsOf(levels.back()));
        const SnapshotIndex index(entries);
        // Every level's times are already known except the root's, which is filled in here on the
        // first pass when there is no hold.
        completeTimes(levels.back(), index);
        ProcessList next;
        for (const ProcessEntry &parent : levels.back()) {
            for (const ProcessEntry &child : index.children(parent)) {
                // A pid already taken is dropped, even when it now names another process that
                // reused it.
                if (seen.insert(child.pid).second)
                    next.push_back(child);
            }
        }
        // The walk ends at the first level with no new pid, so it stops even while snapshots keep
        // showing the same processes.
        if (next.empty())
            break;
        // The new level is held before the next snapshot seeks its children.
        if (hold)
            hold(next);
        levels.push_back(std::move(next));
    }
    return levels;
}

ProcessList killSelection(const ProcessLevels &levels)
{
    ProcessList selection;
    // Goes over the levels in reverse: for levels {root}, {a, b}, {c} the selection is c, a, b,
    // root.
    for (auto level = levels.rbegin(); level != levels.rend(); ++level)
        selection.insert(selection.end(), level->begin(), level->end());
    return selection;
}

ProcessList abortSelection(const ProcessLevels &levels, const NameSource &name, const std::string &pythonName,
                           const std::string &teeName)
{
    // Counts are kept per level. A level with python, python, tee, tee gives its two python
    // entries; a level with python, tee, tee gives nothing, and the search moves up.
    for (auto level = levels.rbegin(); level != levels.rend(); ++level) {
        int pythonCount = 0;
        int teeCount = 0;
        ProcessList candidates;
        for (const ProcessEntry &entry : *level) {
            // Only the process name is simplified before the exact compare; pythonName and teeName
            // are compared as given.
            const std::string processName = simplified(name(entry.pid));
            if (processName == pythonName) {
                ++pythonCount;
                candidates.push_back(entry);
            } else if (processName == teeName) {
                ++teeCount;
            }
        }
        // A level with no python never qualifies, even when it also has no tee.
        if (pythonCount > 0 && pythonCount == teeCount)
            return candidates;
    }
    return {};
}

std::string simplified(const std::string &text)
{
    std::string result;
    bool blankPending = false;
    for (const char c : text) {
        if (isWhiteSpace(c)) {
            // A blank is only ever pending after some text, so leading white space is dropped;
            // trailing white space stays pending and is never written. For example, "  a \t b "
            // becomes "a b".
            blankPending = !result.empty();
            continue;
        }
        if (blankPending)
            result += ' ';
        blankPending = false;
        result += c;
    }
    return result;
}

PidList childPids(const PidList &parentPids)
{
    // Uses the snapshot asked about these parents, so their times and their children's are read.
    return childPids(processSnapshot(parentPids), parentPids);
}

ProcessList processTreeSelection(std::uint32_t root, bool abort, const std::string &pythonName,
                                 const std::string &teeName)
{
    if (root == 0)
        return {};
    // Wraps processSnapshot in a lambda, since its overload set cannot be turned into a
    // std::function directly.
    const SnapshotSource snapshot = [](const PidList &parents) { return processSnapshot(parents); };
    if (abort)
        return abortSelection(processTreeLevels(root, snapshot), processBaseName, pythonName, teeName);
    return killSelection(processTreeLevels(root, snapshot, holdProcesses));
}

} // namespace platform
