// Stands in for one process of a solver run: starts the children named in its
// one argument, each from this program's own directory, then sleeps until it
// is ended. Copies of it run as "python.exe", "tee.exe" and so on.
//
// Argument: item{,item}   item: [*]name[(argument of that child)]
// Example:  python.exe(tee.exe,python.exe),tee.exe
// A name with a leading '*' is started again and again, every 20 ms, up to
// 150 times: a process that keeps starting children while it is ended.
//
// It exits by itself, with code 7, only after a few minutes, so that a test
// that dies cannot leave it behind for long; a terminated copy exits with the
// code given to TerminateProcess.

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <string>
#include <utility>
#include <vector>

namespace {

constexpr DWORD lifetimeMs = 180000;

std::vector<std::pair<std::string, std::string>> parseChildren(const std::string &list)
{
    std::vector<std::pair<std::string, std::string>> children;
    std::size_t i = 0;
    while (i < list.size()) {
        std::string name;
        while (i < list.size() && list[i] != '(' && list[i] != ',')
            name += list[i++];
        std::string argument;
        if (i < list.size() && list[i] == '(') {
            int depth = 1;
            ++i;
            while (i < list.size()) {
                const char c = list[i++];
                if (c == '(')
                    ++depth;
                else if (c == ')' && --depth == 0)
                    break;
                argument += c;
            }
        }
        if (i < list.size() && list[i] == ',')
            ++i;
        if (!name.empty())
            children.emplace_back(name, argument);
    }
    return children;
}

std::string ownDirectory()
{
    char buffer[MAX_PATH] = {};
    const DWORD length = GetModuleFileNameA(nullptr, buffer, MAX_PATH);
    std::string path(buffer, length);
    const auto slash = path.find_last_of("\\/");
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

void startChild(const std::string &directory, const std::string &name, const std::string &argument)
{
    const std::string program = directory + "\\" + name;
    std::string commandLine = "\"" + program + "\" \"" + argument + "\"";
    STARTUPINFOA startup = {};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION info = {};
    if (CreateProcessA(program.c_str(), &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr,
                       nullptr, &startup, &info)) {
        CloseHandle(info.hThread);
        CloseHandle(info.hProcess);
    }
}

} // namespace

int main(int argc, char *argv[])
{
    const std::string directory = ownDirectory();
    std::vector<std::pair<std::string, std::string>> repeated;
    if (argc > 1) {
        for (const auto &child : parseChildren(argv[1])) {
            if (child.first[0] == '*')
                repeated.emplace_back(child.first.substr(1), child.second);
            else
                startChild(directory, child.first, child.second);
        }
    }
    for (int round = 0; round < 150 && !repeated.empty(); ++round) {
        for (const auto &child : repeated)
            startChild(directory, child.first, child.second);
        Sleep(20);
    }
    Sleep(lifetimeMs);
    return 7;
}
