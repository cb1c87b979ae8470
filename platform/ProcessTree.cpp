#include "ProcessTree.h"

#include "WhiteSpace.h"

#include <limits>
#include <set>

namespace platform {

namespace {

PidList pidsOf(const std::vector<ProcessEntry> &entries)
{
    PidList pids;
    pids.reserve(entries.size());
    for (const ProcessEntry &entry : entries)
        pids.push_back(entry.pid);
    return pids;
}

} // namespace

std::vector<ProcessEntry> childEntries(const std::vector<ProcessEntry> &snapshot, const ProcessEntry &parent)
{
    std::vector<ProcessEntry> children;
    if (parent.creationTime == 0)
        return children;
    // Has the parent ended and its pid gone to a later process? Then only what
    // was created before that one can be the parent's. An unknown time there
    // leaves nothing that can be told apart.
    std::uint64_t createdBefore = std::numeric_limits<std::uint64_t>::max();
    for (const ProcessEntry &entry : snapshot) {
        if (entry.pid == parent.pid && entry.creationTime != parent.creationTime)
            createdBefore = entry.creationTime;
    }
    for (const ProcessEntry &entry : snapshot) {
        if (entry.parentPid != parent.pid || entry.pid == parent.pid || entry.creationTime == 0)
            continue;
        if (entry.creationTime >= parent.creationTime && entry.creationTime < createdBefore)
            children.push_back(entry);
    }
    return children;
}

PidList childPids(const std::vector<ProcessEntry> &snapshot, std::uint32_t parentPid)
{
    for (const ProcessEntry &entry : snapshot) {
        if (entry.pid == parentPid)
            return pidsOf(childEntries(snapshot, entry));
    }
    return {};
}

ProcessLevels processTreeLevels(std::uint32_t root, const SnapshotSource &snapshot, const LevelHold &hold)
{
    ProcessEntry rootEntry;
    rootEntry.pid = root; // its creation time comes with the first snapshot
    ProcessLevels levels{{rootEntry}};
    std::set<std::uint32_t> seen{root};
    if (hold)
        hold({root});
    for (;;) {
        std::vector<ProcessEntry> next;
        for (ProcessEntry &parent : levels.back()) {
            const std::vector<ProcessEntry> entries = snapshot();
            if (parent.creationTime == 0) {
                for (const ProcessEntry &entry : entries) {
                    if (entry.pid == parent.pid) {
                        parent.creationTime = entry.creationTime;
                        break;
                    }
                }
            }
            for (const ProcessEntry &child : childEntries(entries, parent)) {
                if (seen.insert(child.pid).second)
                    next.push_back(child);
            }
        }
        if (next.empty())
            break;
        if (hold)
            hold(pidsOf(next));
        levels.push_back(std::move(next));
    }
    return levels;
}

PidList killSelection(const ProcessLevels &levels)
{
    PidList selection;
    for (auto level = levels.rbegin(); level != levels.rend(); ++level) {
        for (const ProcessEntry &entry : *level)
            selection.push_back(entry.pid);
    }
    return selection;
}

PidList abortSelection(const ProcessLevels &levels, const NameSource &name, const std::string &pythonName,
                       const std::string &teeName)
{
    for (auto level = levels.rbegin(); level != levels.rend(); ++level) {
        int pythonCount = 0;
        int teeCount = 0;
        PidList candidates;
        for (const ProcessEntry &entry : *level) {
            const std::string processName = simplified(name(entry.pid));
            if (processName == pythonName) {
                ++pythonCount;
                candidates.push_back(entry.pid);
            } else if (processName == teeName) {
                ++teeCount;
            }
        }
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

PidList childPids(std::uint32_t parentPid)
{
    return childPids(processSnapshot(), parentPid);
}

PidList processTreePids(std::uint32_t root, bool abort, const std::string &pythonName, const std::string &teeName)
{
    if (root == 0)
        return {};
    if (abort)
        return abortSelection(processTreeLevels(root, processSnapshot), processBaseName, pythonName, teeName);
    return killSelection(processTreeLevels(root, processSnapshot, holdProcesses));
}

} // namespace platform
