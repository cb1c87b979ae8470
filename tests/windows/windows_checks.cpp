// What behaves differently on Windows, checked on Windows (or under wine):
// export files in text mode (CR LF) and at paths outside the ANSI code page,
// the version scan's backslash joins, and the process layer (the tree walk,
// the Abort and Kill selections, creation times and the run's job object) on
// real trees of processes ("python.exe", "tee.exe") started for the purpose.
//
// Plain C++ without Qt: prints one line per failure and "N passed, N failed".

#include "AsterFile.h"
#include "AsterParameter.h"
#include "AsterVersions.h"
#include "CmdLine.h"
#include "ExportFile.h"
#include "ProcessTree.h"
#include "Processes.h"
#include "RunContainment.h"

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Counters that report() advances; main prints both at the end and turns a nonzero failure count
// into exit status 1.
int passedCount = 0;
int failedCount = 0;
// Label each check function sets before its checks; report() prints it in brackets, so a failure
// line names the case it belongs to.
std::string currentCase;

// Quotes the text and spells CR and LF out as \r and \n, so a failure line shows line-end
// differences; every other byte passes as it is. Example: "a\r\n" prints as "a\r\n" with visible
// backslashes, inside quotes.
std::string printable(const std::string &text)
{
    std::string out = "\"";
    for (const char c : text) {
        if (c == '\r')
            out += "\\r";
        else if (c == '\n')
            out += "\\n";
        else
            out += c;
    }
    return out + "\"";
}
// Declared ahead so the wide-string printer can convert through utf8(), which is defined further
// down.
std::string utf8(const std::wstring &text);
// Wide paths and names are shown as UTF-8 so they can go into the same narrow failure line.
std::string printable(const std::wstring &text) { return printable(utf8(text)); }
std::string printable(bool value) { return value ? "true" : "false"; }
// Separate numeric overloads for size_t, uint32_t and DWORD-sized unsigned long, so CHECK_EQ on
// counts, pids and exit codes prints a number instead of reaching the container template.
std::string printable(std::size_t value) { return std::to_string(value); }
std::string printable(std::uint32_t value) { return std::to_string(value); }
std::string printable(unsigned long value) { return std::to_string(value); }
// Fallback for ranges: items are printed with the overload for their type and joined inside
// brackets. Checking out.size() > 1 tells whether an item already follows the opening "[", so
// {"a", "b"} prints as ["a", "b"] with no leading comma.
template <typename Container>
std::string printable(const Container &items)
{
    std::string out = "[";
    for (const auto &item : items)
        out += (out.size() > 1 ? ", " : "") + printable(item);
    return out + "]";
}

// A pass only counts; a failure counts, prints file, line, case and detail, and flushes at once so
// the line survives a crash in a later check.
void report(bool ok, const std::string &detail, const char *file, int line)
{
    if (ok) {
        ++passedCount;
        return;
    }
    ++failedCount;
    std::printf("FAIL %s:%d [%s] %s\n", file, line, currentCase.c_str(), detail.c_str());
    std::fflush(stdout);
}

// The detail text, and with it both printable() calls, is built only on failure; a passing check
// costs one comparison.
template <typename A, typename B>
void checkEqual(const A &actual, const B &expected, const char *expression, const char *file, int line)
{
    const bool ok = actual == expected;
    report(ok, ok ? std::string() : std::string(expression) + ": got " + printable(actual) + ", expected " + printable(expected),
           file, line);
}

// The stringized expression becomes the detail: CHECK prints the whole condition, CHECK_EQ names
// the actual side and adds both values.
#define CHECK(condition) report((condition), #condition, __FILE__, __LINE__)
#define CHECK_EQ(actual, expected) checkEqual((actual), (expected), #actual, __FILE__, __LINE__)

// Two-pass conversion: the first call only measures the UTF-16 length, the second fills a string
// of exactly that size. Empty input returns at once and skips both calls.
std::wstring wide(const std::string &utf8)
{
    if (utf8.empty())
        return {};
    const int size = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring out(static_cast<std::size_t>(size), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), &out[0], size);
    return out;
}

// Same two-pass pattern in the other direction: measure the UTF-8 byte count, then convert into a
// string of that size; empty input returns at once.
std::string utf8(const std::wstring &text)
{
    if (text.empty())
        return {};
    const int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0,
                                         nullptr, nullptr);
    std::string out(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), &out[0], size, nullptr, nullptr);
    return out;
}

// Reads the whole file in 4096-byte pieces until ReadFile fails or returns zero bytes. A file that
// cannot be opened gives "<missing>", which keeps a missing file apart from an empty one in the
// checks that expect an empty study.
std::string readBytes(const std::wstring &path)
{
    std::string bytes;
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return "<missing>";
    char buffer[4096];
    DWORD got = 0;
    while (ReadFile(file, buffer, sizeof(buffer), &got, nullptr) && got > 0)
        bytes.append(buffer, got);
    CloseHandle(file);
    return bytes;
}

// CREATE_ALWAYS creates the file or truncates it, so each case starts from exactly these bytes.
// Failures are silent; the checks that follow show them.
void writeBytes(const std::wstring &path, const std::string &bytes)
{
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return;
    DWORD written = 0;
    WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    CloseHandle(file);
}

// Lists every entry except "." and ".."; a missing directory gives an empty set. The checks
// compare whole sets, so any temporary or backup file left beside a study makes them fail.
std::set<std::wstring> directoryNames(const std::wstring &directory)
{
    std::set<std::wstring> names;
    WIN32_FIND_DATAW data;
    HANDLE find = FindFirstFileW((directory + L"\\*").c_str(), &data);
    if (find == INVALID_HANDLE_VALUE)
        return names;
    do {
        const std::wstring name = data.cFileName;
        if (name != L"." && name != L"..")
            names.insert(name);
    } while (FindNextFileW(find, &data));
    FindClose(find);
    return names;
}

// The helper executables are looked for next to this test program, so the directory is cut from
// its own module path.
std::wstring ownDirectory()
{
    wchar_t buffer[MAX_PATH] = {};
    const DWORD length = GetModuleFileNameW(nullptr, buffer, MAX_PATH);
    const std::wstring path(buffer, length);
    return path.substr(0, path.find_last_of(L"\\/"));
}

// Failure is ignored, an already existing directory included, so cases may call it again for the
// same folder.
void makeDirectory(const std::wstring &path) { CreateDirectoryW(path.c_str(), nullptr); }

// ---------------------------------------------------------------- export file

void checkStudy(ExportFile &study, const std::vector<std::pair<std::string, std::string>> &parameters,
                const std::vector<std::string> &fileLines)
{
    // Counts are compared first, then items are compared up to the shorter list, so a count
    // mismatch still reports item differences without indexing past either end.
    const auto &readParameters = study.getParameters();
    CHECK_EQ(readParameters.size(), parameters.size());
    for (std::size_t i = 0; i < std::min(readParameters.size(), parameters.size()); ++i) {
        CHECK_EQ(readParameters[i]->getName(), parameters[i].first);
        CHECK_EQ(readParameters[i]->getValue(), parameters[i].second);
    }
    const auto &readFiles = study.getFiles();
    CHECK_EQ(readFiles.size(), fileLines.size());
    for (std::size_t i = 0; i < std::min(readFiles.size(), fileLines.size()); ++i) {
        const auto &file = *readFiles[i];
        // Each file is flattened to "type|name|flags|unit" so one string comparison covers all
        // four fields and a failure shows them together.
        CHECK_EQ(file.getType() + "|" + file.getName() + "|" + file.getFlags() + "|" + std::to_string(file.getUnit()),
                 fileLines[i]);
    }
}

void exportFileWrittenAndRead(const std::wstring &directory)
{
    currentCase = "export file written with CR LF";
    // The first file name holds an accented letter, and the expected bytes below carry it
    // unchanged.
    const std::deque<std::shared_ptr<AsterFile>> files = {
        std::make_shared<AsterFile>("comm", "C:\\études\\beam.comm", "D", 1),
        std::make_shared<AsterFile>("repe", "C:\\results", "R", 0),
    };
    const std::deque<std::shared_ptr<AsterParameter>> parameters = {
        std::make_shared<AsterParameter>("version", "15.4"),
        std::make_shared<AsterParameter>("memjeveux", "128"),
        std::make_shared<AsterParameter>("args", ""),
    };
    const std::wstring path = directory + L"\\study.export";
    CHECK(ExportFile(files, parameters).write(utf8(path)));
    // The exact bytes written: every line ends in CR LF, parameters come before files, the value
    // given as memjeveux 128 comes out as memory_limit 1024, and the empty args value becomes an A
    // line ending in a blank.
    CHECK_EQ(readBytes(path), std::string("P version 15.4\r\n"
                                          "P memory_limit 1024\r\n"
                                          "A args \r\n"
                                          "F comm C:\\études\\beam.comm D 1\r\n"
                                          "R repe C:\\results R 0\r\n"));
    // Reading the written file back must give the same parameters, memory_limit included, and both
    // files.
    ExportFile back(utf8(path));
    checkStudy(back, {{"version", "15.4"}, {"memory_limit", "1024"}, {"args", ""}},
               {"comm|C:\\études\\beam.comm|D|1", "repe|C:\\results|R|0"});

    // Saving again replaces the study in place, however much shorter it is.
    currentCase = "export file written over an existing one";
    // An empty study saved over the longer one must leave an empty file, not a truncated old one,
    // and no temporary file beside it.
    CHECK(ExportFile({}, {}).write(utf8(path)));
    CHECK_EQ(readBytes(path), std::string());
    CHECK_EQ(directoryNames(directory), std::set<std::wstring>{L"study.export"});

    // A read-only study must make the save report failure and keep its old bytes.
    currentCase = "export file that is read-only";
    const std::wstring readOnly = directory + L"\\read-only.export";
    writeBytes(readOnly, "P version 14.6\r\n");
    SetFileAttributesW(readOnly.c_str(), FILE_ATTRIBUTE_READONLY);
    CHECK(!ExportFile(files, parameters).write(utf8(readOnly)));
    CHECK_EQ(readBytes(readOnly), std::string("P version 14.6\r\n"));
    // The attribute is cleared again so the final remove_all in main can delete the file.
    SetFileAttributesW(readOnly.c_str(), FILE_ATTRIBUTE_NORMAL);

    struct LineEndCase
    {
        const char *name;
        std::string bytes;
    };
    // Every variant must read as the same study: one time_limit parameter and one mesh file,
    // whatever the line ends or a leading byte-order mark.
    const LineEndCase cases[] = {
        {"LF alone", "P time_limit 900\nF mail mesh.med DC 20\n"},
        {"CR LF", "P time_limit 900\r\nF mail mesh.med DC 20\r\n"},
        {"CR LF, last line without end", "P time_limit 900\r\nF mail mesh.med DC 20"},
        {"mixed", "P time_limit 900\nF mail mesh.med DC 20\r\n"},
        {"empty value before CR LF", "P time_limit 900\r\nF mail mesh.med DC 20\r\nA args \r\n"},
        // Notepad saves UTF-8 with a byte-order mark.
        {"byte-order mark", "\xEF\xBB\xBFP time_limit 900\r\nF mail mesh.med DC 20\r\n"},
    };
    for (const auto &lineEndCase : cases) {
        currentCase = std::string("reading line ends: ") + lineEndCase.name;
        // One path serves every case; writeBytes truncates it each time.
        const std::wstring casePath = directory + L"\\line-ends.export";
        writeBytes(casePath, lineEndCase.bytes);
        ExportFile study(utf8(casePath));
        std::vector<std::pair<std::string, std::string>> expected = {{"time_limit", "900"}};
        // Only the case whose bytes contain an args line expects the extra empty parameter.
        if (lineEndCase.bytes.find("args") != std::string::npos)
            expected.emplace_back("args", "");
        checkStudy(study, expected, {"mail|mesh.med|DC|20"});
    }
}

// What is no study file is refused from its kind or size, and at once: a
// directory, a pipe that no one writes to, a device, a file over the limit.
void exportFileRefusedKinds(const std::wstring &directory)
{
    // A directory whose name ends in .export must be refused as unreadable, not opened as an empty
    // study.
    currentCase = "reading a directory named as a study";
    const std::wstring folder = directory + L"\\folder.export";
    makeDirectory(folder);
    CHECK(ExportFile(utf8(folder)).getReadState() == ExportFile::ReadState::Unreadable);

    currentCase = "reading a pipe named as a study";
    // The pipe name carries this process's id so runs side by side do not clash. The server end is
    // outbound and never written, so a reader that waited for data would block; the checks accept
    // any state except a study, what matters is that the constructor returns.
    const std::wstring pipeName = L"\\\\.\\pipe\\tarvik-" + std::to_wstring(GetCurrentProcessId()) + L".export";
    HANDLE pipe = CreateNamedPipeW(pipeName.c_str(), PIPE_ACCESS_OUTBOUND, PIPE_TYPE_BYTE | PIPE_WAIT, 2, 4096, 4096,
                                   0, nullptr);
    CHECK(pipe != INVALID_HANDLE_VALUE);
    ExportFile fromPipe(utf8(pipeName));
    CHECK(fromPipe.getReadState() != ExportFile::ReadState::Study);
    CHECK(fromPipe.getReadState() != ExportFile::ReadState::NoStudyLine);
    CloseHandle(pipe);

    currentCase = "reading a device named as a study";
    // The NUL device must be refused as unreadable.
    CHECK(ExportFile("\\\\.\\NUL").getReadState() == ExportFile::ReadState::Unreadable);

    const std::wstring large = directory + L"\\large.export";
    // The size exactly at maxFileSize and one byte over it: the boundary of the size limit. The
    // file keeps a valid first line and is lengthened with SetEndOfFile, so only its size differs
    // between the two rounds.
    for (const std::uint64_t size : {std::uint64_t(ExportFile::maxFileSize), std::uint64_t(ExportFile::maxFileSize) + 1}) {
        currentCase = "reading a study of " + std::to_string(size) + " bytes";
        writeBytes(large, "P version 15.4\r\n");
        HANDLE file = CreateFileW(large.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
        LARGE_INTEGER end;
        end.QuadPart = static_cast<LONGLONG>(size);
        CHECK(SetFilePointerEx(file, end, nullptr, FILE_BEGIN) && SetEndOfFile(file));
        CloseHandle(file);
        ExportFile study(utf8(large));
        const bool over = size > ExportFile::maxFileSize;
        // At the limit the study is read with its one parameter; one byte over, it is TooLarge and
        // yields no parameters.
        CHECK(study.getReadState() == (over ? ExportFile::ReadState::TooLarge : ExportFile::ReadState::Study));
        CHECK_EQ(study.getParameters().size(), std::size_t(over ? 0 : 1));
    }
}

void exportFileUnicodePath(const std::wstring &directory)
{
    currentCase = "export file at a path outside the ANSI code page";
    // The folder and file names mix accented Latin and Cyrillic letters, which ANSI code pages
    // commonly cannot hold together, so a save or read through narrow ANSI file calls would miss
    // the file.
    const std::wstring folder = directory + L"\\\u00e9tudes \u0436";
    CreateDirectoryW(folder.c_str(), nullptr);
    const std::wstring name = L"po\u00fctre_\u0436\u0443\u043a.export";
    const std::deque<std::shared_ptr<AsterParameter>> parameters = {
        std::make_shared<AsterParameter>("time_limit", "60")};
    CHECK(ExportFile({}, parameters).write(utf8(folder + L"\\" + name)));
    // Exactly one entry under exactly the given name: no mangled name and no temporary file left
    // over.
    CHECK_EQ(directoryNames(folder).size(), std::size_t(1));
    CHECK(directoryNames(folder).count(name) == 1);
    CHECK_EQ(readBytes(folder + L"\\" + name), std::string("P time_limit 60\r\n"));
    ExportFile back(utf8(folder + L"\\" + name));
    checkStudy(back, {{"time_limit", "60"}}, {});
}

// ---------------------------------------------------------------- saving a study

const std::string oldStudy = "P version 14.6\r\nF comm old.comm D 1\r\n";
// saveNewStudy() writes exactly these bytes, and oldStudy is what the cases put in place
// beforehand, so checks can tell which one survived.
const std::string newStudy = "P version 15.4\r\nF comm new.comm D 1\r\n";

// One comm file and one version parameter, the content that serializes to newStudy.
bool saveNewStudy(const std::wstring &path)
{
    return ExportFile({std::make_shared<AsterFile>("comm", "new.comm", "D", 1)},
                      {std::make_shared<AsterParameter>("version", "15.4")})
        .write(utf8(path));
}

// Access 0 asks only for attributes and full sharing lets the open succeed beside other handles; 0
// is returned when the file cannot be opened at all.
unsigned long linkCount(const std::wstring &path)
{
    HANDLE file = CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return 0;
    BY_HANDLE_FILE_INFORMATION information = {};
    GetFileInformationByHandle(file, &information);
    CloseHandle(file);
    return information.nNumberOfLinks;
}

// A study with a second hard link must be saved through the link: the other name shows the new
// content and the link count stays 2. A save that put a new file under the study's name would
// leave the other name on the old content, each name with one link.
void savingHardLinkedStudy(const std::wstring &directory)
{
    currentCase = "saving a study with two names";
    const std::wstring folder = directory + L"\\links";
    makeDirectory(folder);
    writeBytes(folder + L"\\study.export", oldStudy);
    CHECK(CreateHardLinkW((folder + L"\\other.export").c_str(), (folder + L"\\study.export").c_str(), nullptr));
    CHECK(saveNewStudy(folder + L"\\study.export"));
    CHECK_EQ(readBytes(folder + L"\\other.export"), newStudy);
    CHECK_EQ(linkCount(folder + L"\\study.export"), 2ul);
    CHECK_EQ(directoryNames(folder), (std::set<std::wstring>{L"other.export", L"study.export"}));
}

// The temporary name adds 13 characters: beyond the longest name, or beyond
// the path limit, the study is written in place.
void savingLongNames(const std::wstring &directory)
{
    // Name lengths at and near the usual 255-character component limit, and paths just under
    // MAX_PATH, where a temporary name 13 characters longer no longer fits.
    struct LongCase
    {
        const char *name;
        std::size_t nameLength; // of the study's name, ".export" included
        std::size_t pathLength; // of the whole path; 0: whatever it comes to
    };
    const LongCase cases[] = {
        {"name of 255 characters", 255, 0},
        {"name of 250 characters", 250, 0},
        {"path one short of the path limit", 40, MAX_PATH - 1},
        {"path a few short of the path limit", 40, MAX_PATH - 6},
    };
    int index = 0;
    for (const auto &longCase : cases) {
        // Each length is tried over an existing study and for a new one.
        for (const bool exists : {true, false}) {
            currentCase = std::string("saving at a long path: ") + longCase.name + (exists ? ", existing" : ", new");
            // A fresh numbered folder per round keeps rounds from seeing each other's files.
            std::wstring folder = directory + L"\\long" + std::to_wstring(index++);
            if (longCase.pathLength) {
                // Filler makes the path exactly pathLength: folder, a backslash, the filler, a
                // backslash and the name. Example: a 60-character folder and a 40-character name
                // for a 259-character path give 259 - 60 - 2 - 40 = 157 filler characters, and 60
                // + 1 + 157 + 1 + 40 = 259.
                const std::size_t fill = longCase.pathLength - folder.size() - 2 - longCase.nameLength;
                folder += L"\\" + std::wstring(fill, L'p');
            }
            // CreateDirectoryW makes only the last component, so the "longN" folder is made first;
            // the search starts past the base directory to find the backslash after it. Without
            // filler there is none, the whole folder is made here and the next line repeats it
            // harmlessly.
            makeDirectory(folder.substr(0, folder.find(L"\\", directory.size() + 1)));
            makeDirectory(folder);
            // The name is nameLength - 7 letters plus ".export", which is 7 characters, so its
            // length is nameLength.
            const std::wstring path = folder + L"\\" + std::wstring(longCase.nameLength - 7, L's') + L".export";
            if (longCase.pathLength)
                CHECK_EQ(path.size(), longCase.pathLength);
            if (exists)
                writeBytes(path, oldStudy);
            CHECK(saveNewStudy(path));
            CHECK_EQ(readBytes(path), newStudy);
            // One entry only: no temporary file left after a save at these lengths.
            CHECK_EQ(directoryNames(folder).size(), std::size_t(1));
        }
    }
}

// Another program holds the study open while it is saved.
void savingHeldStudy(const std::wstring &directory)
{
    // saved is what the save is expected to report for this way of holding the study.
    struct HeldCase
    {
        const char *name;
        const wchar_t *sharing; // what the holder lets others do: r, w, d; - for nothing
        bool saved;
    };
    const HeldCase cases[] = {
        {"held open without delete sharing", L"rw", true},
        {"held open with every sharing", L"rwd", true},
        {"held open for reading only", L"r", false},
        {"held open sharing nothing", L"-", false},
    };
    // The holder runs as a separate process, since sharing modes apply between handles and this
    // program's own reads and saves must meet a handle it does not own.
    const std::wstring helper = ownDirectory() + L"\\hold_file_helper.exe";
    int index = 0;
    for (const auto &heldCase : cases) {
        currentCase = std::string("saving a study ") + heldCase.name;
        const std::wstring folder = directory + L"\\held" + std::to_wstring(index);
        makeDirectory(folder);
        const std::wstring path = folder + L"\\study.export";
        writeBytes(path, oldStudy);

        // Event names hold this process's id and the case index, so no two cases or runs share an
        // event.
        const std::wstring events = L"tarvik-hold-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
                                    std::to_wstring(index++);
        // Manual-reset events created unset; the helper opens them by name, sets the first and
        // waits on the second.
        HANDLE ready = CreateEventW(nullptr, TRUE, FALSE, (events + L"-ready").c_str());
        HANDLE release = CreateEventW(nullptr, TRUE, FALSE, (events + L"-release").c_str());
        // The argument order matches the helper: study path, sharing letters, ready event, release
        // event.
        std::wstring commandLine = L"\"" + helper + L"\" \"" + path + L"\" " + heldCase.sharing + L" " + events +
                                   L"-ready " + events + L"-release";
        STARTUPINFOW startup = {};
        startup.cb = sizeof(startup);
        PROCESS_INFORMATION info = {};
        const bool started = CreateProcessW(helper.c_str(), &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr,
                                            nullptr, &startup, &info);
        CHECK(started);
        if (started) {
            CloseHandle(info.hThread);
            // Waiting on the helper's process as well returns at once if it exits because it could
            // not open the study; only WAIT_OBJECT_0, the ready event, lets the case go on as
            // planned.
            HANDLE waits[] = {ready, info.hProcess};
            CHECK_EQ(WaitForMultipleObjects(2, waits, FALSE, 30000), DWORD(WAIT_OBJECT_0));
            // Opening such a study says that it could not be read.
            const bool readable = std::wstring(heldCase.sharing).find(L'r') != std::wstring::npos;
            CHECK(ExportFile(utf8(path)).getReadState()
                  == (readable ? ExportFile::ReadState::Study : ExportFile::ReadState::Unreadable));
            CHECK_EQ(saveNewStudy(path), heldCase.saved);
            // Releasing the holder lets it close the study and exit with 0, which the next checks
            // wait for.
            SetEvent(release);
            CHECK_EQ(WaitForSingleObject(info.hProcess, 30000), DWORD(WAIT_OBJECT_0));
            DWORD code = 1;
            GetExitCodeProcess(info.hProcess, &code);
            CHECK_EQ(code, 0ul);
            CloseHandle(info.hProcess);
        }
        CloseHandle(ready);
        CloseHandle(release);
        // Checked after the holder has closed its handle: the new content when the save succeeded,
        // the old one otherwise, and nothing else in the folder.
        CHECK_EQ(readBytes(path), heldCase.saved ? newStudy : oldStudy);
        CHECK_EQ(directoryNames(folder), std::set<std::wstring>{L"study.export"});
    }
}

// The file calls a save makes, recorded by pointing this program's own import
// table entries (the model and the platform core are linked into it) at
// recorders that pass each call on.
struct FileCall
{
    // Only calls made through this program's import table are seen; they are kept in call order.
    std::string function;
    // For both replace calls the file holding the new content goes in path and the name it takes
    // in target, so the flush check treats ReplaceFileW and MoveFileExW alike.
    std::wstring path;   // CreateFileW: the file; ReplaceFileW, MoveFileExW: the new content's file
    std::wstring target; // ReplaceFileW, MoveFileExW: the name it takes
    // The handle a CreateFileW returned, or the handle a flush or close acts on;
    // INVALID_HANDLE_VALUE for the replace calls.
    HANDLE handle = INVALID_HANDLE_VALUE;
};
// The hooks stay installed for the rest of the run, so calls are appended only while
// recordingFileCalls is set around one save.
std::vector<FileCall> fileCalls;
bool recordingFileCalls = false;

// Filled by hookImport() with the address the import slot held before, so each recorder can pass
// its call on.
decltype(&CreateFileW) realCreateFileW = nullptr;
decltype(&FlushFileBuffers) realFlushFileBuffers = nullptr;
decltype(&CloseHandle) realCloseHandle = nullptr;
decltype(&ReplaceFileW) realReplaceFileW = nullptr;
decltype(&MoveFileExW) realMoveFileExW = nullptr;

void recordCall(const FileCall &call)
{
    if (recordingFileCalls)
        fileCalls.push_back(call);
}

HANDLE WINAPI recordCreateFileW(LPCWSTR name, DWORD access, DWORD sharing, LPSECURITY_ATTRIBUTES security,
                                DWORD disposition, DWORD flags, HANDLE templateFile)
{
    // The real call runs first so the returned handle can be recorded with the file name.
    const HANDLE handle = realCreateFileW(name, access, sharing, security, disposition, flags, templateFile);
    recordCall({"CreateFileW", name, {}, handle});
    return handle;
}

BOOL WINAPI recordFlushFileBuffers(HANDLE handle)
{
    // Recorded before the call is passed on; only the handle is known here.
    recordCall({"FlushFileBuffers", {}, {}, handle});
    return realFlushFileBuffers(handle);
}

BOOL WINAPI recordCloseHandle(HANDLE handle)
{
    recordCall({"CloseHandle", {}, {}, handle});
    return realCloseHandle(handle);
}

// A replace made to fail: the error ReplaceFileW gives (0: it works), and
// whether the new content's file then cannot be moved either.
DWORD replaceFailure = 0;
// When set, the MoveFileExW hook also refuses to move the file a failed replace left behind, so no
// fallback can bring the new content in.
bool replacementStuck = false;
// The replacement path of the last failed replace, the one recordMoveFileExW refuses while
// replacementStuck is set.
std::wstring failedReplacement;

// What ReplaceFileW leaves when it fails at its last steps, as its
// documentation says: ERROR_UNABLE_TO_MOVE_REPLACEMENT keeps both files under
// their names when a backup name is given, and otherwise has removed the old
// file; ERROR_UNABLE_TO_MOVE_REPLACEMENT_2 has moved the old file to another
// name, the backup's when one is given; ERROR_UNABLE_TO_REMOVE_REPLACED
// leaves both as they were.
BOOL failReplace(LPCWSTR replaced, LPCWSTR replacement, LPCWSTR backup)
{
    // The files are left in the state the chosen error stands for. Example:
    // ERROR_UNABLE_TO_MOVE_REPLACEMENT without a backup name deletes the study, leaving the new
    // content only under its temporary name.
    failedReplacement = replacement;
    if (replaceFailure == ERROR_UNABLE_TO_MOVE_REPLACEMENT && !backup)
        DeleteFileW(replaced);
    if (replaceFailure == ERROR_UNABLE_TO_MOVE_REPLACEMENT_2)
        realMoveFileExW(replaced, backup ? backup : (std::wstring(replaced) + L".replaced").c_str(), 0);
    // The error is set last so the caller's GetLastError sees it and not one from the delete or
    // move above.
    SetLastError(replaceFailure);
    return FALSE;
}

BOOL WINAPI recordReplaceFileW(LPCWSTR replaced, LPCWSTR replacement, LPCWSTR backup, DWORD flags, LPVOID exclude,
                               LPVOID reserved)
{
    // Recorded as the new content's file and the name it takes, the same order MoveFileExW calls
    // use.
    recordCall({"ReplaceFileW", replacement, replaced, INVALID_HANDLE_VALUE});
    // While replaceFailure is nonzero every replace fails without the real call.
    if (replaceFailure != 0)
        return failReplace(replaced, replacement, backup);
    return realReplaceFileW(replaced, replacement, backup, flags, exclude, reserved);
}

BOOL WINAPI recordMoveFileExW(LPCWSTR from, LPCWSTR to, DWORD flags)
{
    // A null destination is recorded as an empty target.
    recordCall({"MoveFileExW", from, to ? to : L"", INVALID_HANDLE_VALUE});
    // The wide string comparison is by content, so any move of that same replacement path is
    // refused with access denied.
    if (replacementStuck && from == failedReplacement) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    return realMoveFileExW(from, to, flags);
}

// Finds the import slot for the named kernel32.dll function in this program's own image and swaps
// it: the address it held goes to real, the recorder's goes in. The slot is made writable only for
// the swap and its protection restored. Module names compare without regard to case, function
// names exactly; ordinal imports are skipped; false when the function is not imported by name.
template <typename Function>
bool hookImport(const char *function, Function recorder, Function &real)
{
    auto *base = reinterpret_cast<BYTE *>(GetModuleHandleW(nullptr));
    const auto *dos = reinterpret_cast<const IMAGE_DOS_HEADER *>(base);
    const auto *headers = reinterpret_cast<const IMAGE_NT_HEADERS *>(base + dos->e_lfanew);
    const IMAGE_DATA_DIRECTORY imports = headers->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    // The import descriptor array ends with an entry whose Name is zero.
    for (auto *module = reinterpret_cast<IMAGE_IMPORT_DESCRIPTOR *>(base + imports.VirtualAddress); module->Name;
         ++module) {
        if (lstrcmpiA(reinterpret_cast<const char *>(base + module->Name), "kernel32.dll") != 0)
            continue;
        auto *names = reinterpret_cast<IMAGE_THUNK_DATA *>(base + module->OriginalFirstThunk);
        auto *addresses = reinterpret_cast<IMAGE_THUNK_DATA *>(base + module->FirstThunk);
        // The name and address arrays run in step and end with a zero entry; each slot index holds
        // the address of the function named at the same index.
        for (; names->u1.AddressOfData; ++names, ++addresses) {
            if (IMAGE_SNAP_BY_ORDINAL(names->u1.Ordinal))
                continue;
            const auto *byName = reinterpret_cast<const IMAGE_IMPORT_BY_NAME *>(base + names->u1.AddressOfData);
            if (lstrcmpA(reinterpret_cast<const char *>(byName->Name), function) != 0)
                continue;
            DWORD protection = 0;
            VirtualProtect(&addresses->u1.Function, sizeof(addresses->u1.Function), PAGE_READWRITE, &protection);
            real = reinterpret_cast<Function>(addresses->u1.Function);
            addresses->u1.Function = reinterpret_cast<ULONG_PTR>(recorder);
            VirtualProtect(&addresses->u1.Function, sizeof(addresses->u1.Function), protection, &protection);
            return true;
        }
    }
    return false;
}

bool hookFileCalls()
{
    // A function-local static so the slots are swapped at most once: a second swap would store the
    // recorder itself as the real function, and each call would then loop into itself. The &&
    // chain stops at the first function not found.
    static const bool hooked = hookImport("CreateFileW", &recordCreateFileW, realCreateFileW)
                               && hookImport("FlushFileBuffers", &recordFlushFileBuffers, realFlushFileBuffers)
                               && hookImport("CloseHandle", &recordCloseHandle, realCloseHandle)
                               && hookImport("ReplaceFileW", &recordReplaceFileW, realReplaceFileW)
                               && hookImport("MoveFileExW", &recordMoveFileExW, realMoveFileExW);
    return hooked;
}

// The new content must be on the disk before it takes the study's place: a
// crash or a power loss must never leave an empty study.
void savingFlushesFirst(const std::wstring &directory)
{
    currentCase = "recording the file calls of a save";
    const bool hooked = hookFileCalls();
    CHECK(hooked);
    if (!hooked)
        return;

    struct FlushCase
    {
        const char *name;
        bool exists;
        // A study with a second name is expected to be written in place, so no replace call is
        // expected at all.
        bool linked; // a second name: written in place
    };
    const FlushCase cases[] = {
        {"new study", false, false},
        {"existing study", true, false},
        {"study with two names, written in place", true, true},
    };
    int index = 0;
    for (const auto &flushCase : cases) {
        currentCase = std::string("flushing before replacing: ") + flushCase.name;
        const std::wstring folder = directory + L"\\flush" + std::to_wstring(index++);
        makeDirectory(folder);
        const std::wstring path = folder + L"\\study.export";
        if (flushCase.exists)
            writeBytes(path, oldStudy);
        if (flushCase.linked)
            CreateHardLinkW((folder + L"\\other.export").c_str(), path.c_str(), nullptr);

        // Only the calls of this one save are kept.
        fileCalls.clear();
        recordingFileCalls = true;
        CHECK(saveNewStudy(path));
        recordingFileCalls = false;
        CHECK_EQ(readBytes(path), newStudy);

        // Each file written: the flush of its handle must come before that handle is closed.
        std::size_t replacing = fileCalls.size();
        std::wstring replacement;
        for (std::size_t i = 0; i < fileCalls.size(); ++i) {
            if (fileCalls[i].function == "ReplaceFileW" || fileCalls[i].function == "MoveFileExW") {
                replacing = i;
                replacement = fileCalls[i].path;
                // Every replace call must give the new content the study's own name.
                CHECK(fileCalls[i].target == path);
            }
        }
        CHECK_EQ(replacing == fileCalls.size(), flushCase.linked);
        // The file whose handle must be flushed: the study itself when written in place, otherwise
        // the file that was renamed onto it.
        const std::wstring written = flushCase.linked ? path : replacement;
        bool flushed = false;
        // For each successful open of that file before the replace, the calls on its handle are
        // scanned up to its CloseHandle; a FlushFileBuffers in between counts. The scan stops at
        // the close because a handle value may be given out again to another file after it.
        for (std::size_t open = 0; open < replacing && !flushed; ++open) {
            if (fileCalls[open].function != "CreateFileW" || fileCalls[open].path != written
                || fileCalls[open].handle == INVALID_HANDLE_VALUE)
                continue;
            for (std::size_t i = open + 1; i < replacing; ++i) {
                if (fileCalls[i].handle != fileCalls[open].handle)
                    continue;
                if (fileCalls[i].function == "CloseHandle")
                    break;
                if (fileCalls[i].function == "FlushFileBuffers")
                    flushed = true;
            }
        }
        CHECK(flushed);
    }
}

// The replace fails halfway: whatever is left, the study's name holds a
// whole study, the new one when the save says so and the old one otherwise,
// and nothing is left beside it.
void savingThroughFailedReplace(const std::wstring &directory)
{
    // The same hooks make ReplaceFileW fail after its real steps are skipped, and failReplace
    // leaves the files the way that error would.
    currentCase = "making a replace fail";
    const bool hooked = hookFileCalls();
    CHECK(hooked);
    if (!hooked)
        return;

    struct FailureCase
    {
        const char *name;
        DWORD error;
        bool stuck; // the new content's file cannot be moved either
        bool saved;
    };
    // Expected outcomes: a save may report success only when the new study ended up under the
    // study's name; otherwise the old study must still be there whole.
    const FailureCase cases[] = {
        {"new study cannot be moved", ERROR_UNABLE_TO_MOVE_REPLACEMENT, true, false},
        {"old study moved aside, then the new one moves", ERROR_UNABLE_TO_MOVE_REPLACEMENT_2, false, true},
        {"old study moved aside, the new one cannot be moved", ERROR_UNABLE_TO_MOVE_REPLACEMENT_2, true, false},
        {"old study cannot be removed: written in place", ERROR_UNABLE_TO_REMOVE_REPLACED, false, true},
    };
    int index = 0;
    for (const auto &failureCase : cases) {
        currentCase = std::string("a replace that fails: ") + failureCase.name;
        const std::wstring folder = directory + L"\\replace" + std::to_wstring(index++);
        makeDirectory(folder);
        const std::wstring path = folder + L"\\study.export";
        writeBytes(path, oldStudy);

        // Set just for this save and cleared right after, so later saves in the run use the real
        // replace and move.
        replaceFailure = failureCase.error;
        replacementStuck = failureCase.stuck;
        const bool saved = saveNewStudy(path);
        replaceFailure = 0;
        replacementStuck = false;
        CHECK_EQ(saved, failureCase.saved);
        CHECK_EQ(readBytes(path), failureCase.saved ? newStudy : oldStudy);
        // No temporary file, backup or ".replaced" name left beside the study, whichever way the
        // save ended.
        CHECK_EQ(directoryNames(folder), std::set<std::wstring>{L"study.export"});
    }
}

// ---------------------------------------------------------------- version scan

void versionScan(const std::wstring &directory)
{
    const std::wstring scan = directory + L"\\scan";
    makeDirectory(scan);
    // Which entries count is shown by the expected list below: "15.4.0", "1e39", "15.4_mpi",
    // "stable" and the Cyrillic and Chinese names are left out.
    for (const wchar_t *entry : {L"16.4", L"15.4", L"stable", L"16.10", L"14.6", L"15.4.0", L"1e39",
                                 L"\u0432\u0435\u0440\u0441\u0438\u044f", L"\u4e2d\u6587", L"15.4_mpi"})
        makeDirectory(scan + L"\\" + entry);
    // A plain file named "16", not a directory, is still among the expected names.
    writeBytes(scan + L"\\16", "");
    // In the order Windows lists names: 16.10 before 16.4.
    const std::deque<std::string> expectedNames = {"14.6", "15.4", "16", "16.10", "16.4"};

    // The current directory is kept so it can be restored once the bare drive case, which depends
    // on it, is done.
    const std::wstring previous = [] {
        wchar_t buffer[MAX_PATH] = {};
        GetCurrentDirectoryW(MAX_PATH, buffer);
        return std::wstring(buffer);
    }();
    SetCurrentDirectoryW(scan.c_str());
    // The first two characters of the scan path, a drive name such as "C:".
    const std::string drive = utf8(scan.substr(0, 2));

    struct ScanCase
    {
        const char *name;
        std::string directory;
        std::string entryPrefix;
    };
    // entryPrefix is how each run script path must begin: one backslash after the directory even
    // when it already ends in one, and no separator at all after a bare drive name, giving a
    // drive-relative path such as "C:16.4\bin\run_aster.bat".
    const ScanCase cases[] = {
        {"plain directory", utf8(scan), utf8(scan) + "\\"},
        {"directory with a trailing separator", utf8(scan) + "\\", utf8(scan) + "\\"},
        // The bare drive name stands for the drive's current directory.
        {"bare drive name", drive, drive},
    };
    for (const auto &scanCase : cases) {
        currentCase = std::string("version scan: ") + scanCase.name;
        const AsterVersions versions(scanCase.directory);
        const auto names = versions.getNames();
        const auto runScripts = versions.getRunScripts();
        CHECK_EQ(names, expectedNames);
        // One run script per name, in the same order, each built from the entry prefix and the
        // name.
        CHECK_EQ(runScripts.size(), names.size());
        for (std::size_t i = 0; i < std::min(names.size(), runScripts.size()); ++i)
            CHECK_EQ(runScripts[i], scanCase.entryPrefix + names[i] + "\\bin\\run_aster.bat");
    }
    // Restored before any later case builds paths relative to the current directory.
    SetCurrentDirectoryW(previous.c_str());

    currentCase = "version scan below a directory outside the ANSI code page";
    // The parent directory's name is outside the ANSI code page; the entry below it must still be
    // found and joined into its run script path as UTF-8.
    const std::wstring unicode = directory + L"\\Code_Aster \u00e9\u0436";
    makeDirectory(unicode);
    makeDirectory(unicode + L"\\15.4");
    const AsterVersions versions(utf8(unicode));
    CHECK_EQ(versions.getNames(), std::deque<std::string>{"15.4"});
    CHECK_EQ(versions.getRunScripts(), std::deque<std::string>{utf8(unicode) + "\\15.4\\bin\\run_aster.bat"});
}

// ---------------------------------------------------------------- run script argument

// The run script is a batch file, so cmd.exe reads its command line once more:
// the quoted export path must reach it as the one argument %1.
void runScriptArgument(const std::wstring &directory)
{
    const std::wstring scripts = directory + L"\\scripts";
    makeDirectory(scripts);
    const std::wstring script = scripts + L"\\run_aster.bat";
    // The script copies its first argument to received.export next to itself; %~dp0 is the
    // script's own drive and directory, so the copy lands in the scripts folder whatever the
    // current directory.
    writeBytes(script, "@copy /y %1 \"%~dp0received.export\" >nul\r\n");

    struct ArgumentCase
    {
        const char *name;
        std::wstring folder;
    };
    // Folder names with characters cmd.exe treats specially, or splits arguments on, inside an
    // otherwise plain path.
    const ArgumentCase cases[] = {
        {"blanks", L"First Last"},
        {"ampersand and parentheses", L"a & b (v2)"},
        {"semicolon, comma and equals", L"x;y,z=1"},
        {"caret", L"up^down"},
        {"accented letters", L"\u00e9tude poutre"},
    };
    for (const auto &argumentCase : cases) {
        currentCase = std::string("run script argument: ") + argumentCase.name;
        const std::wstring folder = directory + L"\\" + argumentCase.folder;
        makeDirectory(folder);
        const std::wstring exportPath = folder + L"\\AB12cd.export";
        // The content names the case, so a copy left by an earlier case cannot pass as this one.
        const std::string content = std::string("P version ") + argumentCase.name + "\r\n";
        writeBytes(exportPath, content);
        // A copy left from the previous case is removed so that only this run can produce it.
        DeleteFileW((scripts + L"\\received.export").c_str());

        // A quoting that yields no value fails the check and skips the case.
        const auto quoted = platform::cmdQuotedArgument(utf8(exportPath));
        CHECK(quoted.has_value());
        if (!quoted)
            continue;
        // With no application name and a .bat file first on the command line, CreateProcessW runs
        // the script through cmd.exe, which parses the line again.
        std::wstring commandLine = L"\"" + script + L"\" " + wide(*quoted);
        STARTUPINFOW startup = {};
        startup.cb = sizeof(startup);
        PROCESS_INFORMATION info = {};
        const bool started = CreateProcessW(nullptr, &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr,
                                            nullptr, &startup, &info);
        CHECK(started);
        if (!started)
            continue;
        CHECK_EQ(WaitForSingleObject(info.hProcess, 60000), DWORD(WAIT_OBJECT_0));
        CloseHandle(info.hThread);
        CloseHandle(info.hProcess);
        // The bytes copied through %1 must be those of the export file this case wrote.
        CHECK_EQ(readBytes(scripts + L"\\received.export"), content);
    }
}

// ---------------------------------------------------------------- process tree

// The selections of Abort and Kill on this system's processes: the very
// functions the run panel calls.
platform::ProcessList selection(std::uint32_t root, bool abort)
{
    // abort true gives Abort's selection, false Kill's; the two names passed are the ones the
    // selection looks for.
    return platform::processTreeSelection(root, abort, "python.exe", "tee.exe");
}

std::vector<std::uint32_t> pidsOf(const platform::ProcessList &processes)
{
    std::vector<std::uint32_t> pids;
    for (const auto &entry : processes)
        pids.push_back(entry.pid);
    return pids;
}

// The snapshots the run panel's walk takes: creation times of the parents and their children only.
const platform::SnapshotSource systemSnapshot = [](const platform::PidList &parents) {
    return platform::processSnapshot(parents);
};

// Counts the processes of the walk whose base name can be read, root included; the tree
// constructor polls it until every process has started.
std::size_t namedProcessesBelow(std::uint32_t root)
{
    std::size_t named = 0;
    for (const auto &level : platform::processTreeLevels(root, systemSnapshot))
        for (const auto &entry : level)
            named += platform::processBaseName(entry.pid).empty() ? 0 : 1;
    return named;
}

struct TreeProcess
{
    std::uint32_t pid = 0;
    std::uint32_t parentPid = 0;
    std::uint64_t creationTime = 0;
    int depth = 0;
    std::string name;
    // Opened once at record time, so exit state and code can still be read after the process ends,
    // whatever process later gets the same pid; null when OpenProcess fails.
    HANDLE handle = nullptr;
};

// Splits at parentheses and commas and keeps each non-empty name that does not start with '*'.
// Example: "python.exe(tee.exe),tee.exe" gives python.exe, tee.exe and tee.exe. Repeated children
// are left out because their number is not fixed; the appended comma flushes the last name.
std::vector<std::string> shapeNames(const std::string &shape)
{
    std::vector<std::string> names;
    std::string name;
    for (const char c : shape + ",") {
        if (c == '(' || c == ')' || c == ',') {
            if (!name.empty() && name[0] != '*')
                names.push_back(name);
            name.clear();
        } else {
            name += c;
        }
    }
    return names;
}

// A tree of helper processes below "solver.exe", started as a run is: created
// suspended, put into the run's containment, then resumed.
class RunningTree
{
public:
    // The root is created suspended and its thread handle passed to admit(), so it joins the
    // containment before it can start any child. If creation fails, root stays 0 and rootHandle
    // null.
    RunningTree(const std::wstring &binDirectory, const std::string &shape)
    {
        const std::wstring program = binDirectory + L"\\solver.exe";
        std::wstring commandLine = L"\"" + program + L"\" \"" + wide(shape) + L"\"";
        STARTUPINFOW startup = {};
        startup.cb = sizeof(startup);
        PROCESS_INFORMATION info = {};
        if (!CreateProcessW(program.c_str(), &commandLine[0], nullptr, nullptr, FALSE, CREATE_SUSPENDED, nullptr,
                            nullptr, &startup, &info))
            return;
        admitted = containment.admit(info.hProcess, info.hThread);
        CloseHandle(info.hThread);
        rootHandle = info.hProcess;
        root = info.dwProcessId;

        // Wait until every process of the tree runs and can be named: wine
        // starts processes slowly on a loaded machine. Should it never get
        // there, what was found is recorded all the same, for the failure to show.
        const std::size_t expected = shapeNames(shape).size() + 1;
        for (int attempt = 0; attempt < 1800 && namedProcessesBelow(root) < expected; ++attempt)
            Sleep(50);
        // Recorded once here; processes started later are not in processes.
        record(platform::processTreeLevels(root, systemSnapshot));
    }

    // Ends the containment first, then any recorded process still running with code 99 and the
    // root likewise, so a failed case leaves nothing running into the next one.
    ~RunningTree()
    {
        containment.terminate();
        for (auto &process : processes) {
            if (WaitForSingleObject(process.handle, 0) == WAIT_TIMEOUT)
                TerminateProcess(process.handle, 99);
            CloseHandle(process.handle);
        }
        if (rootHandle) {
            if (WaitForSingleObject(rootHandle, 0) == WAIT_TIMEOUT)
                TerminateProcess(rootHandle, 99);
            CloseHandle(rootHandle);
        }
    }

    RunningTree(const RunningTree &) = delete;
    RunningTree &operator=(const RunningTree &) = delete;

    // Kill as the run panel does it: the walk's selection, then the containment.
    void kill()
    {
        // Each selected process is ended as the walk found it; the containment then takes whatever
        // the walk missed.
        for (const auto &entry : selection(root, false))
            platform::terminateProcess(entry);
        containment.terminate();
    }

    // Returns the first recorded process with this name at this depth, or nullptr; the pointer
    // stays valid because processes is not changed after construction.
    const TreeProcess *find(const std::string &name, int depth) const
    {
        for (const auto &process : processes) {
            if (process.name == name && process.depth == depth)
                return &process;
        }
        return nullptr;
    }

    std::uint32_t root = 0;
    bool admitted = false;
    std::vector<TreeProcess> processes;

private:
    // Level index becomes depth, 0 for the root; names come from the pid as the system reports it.
    void record(const platform::ProcessLevels &levels)
    {
        for (std::size_t depth = 0; depth < levels.size(); ++depth) {
            for (const auto &entry : levels[depth]) {
                TreeProcess process;
                process.pid = entry.pid;
                process.parentPid = entry.parentPid;
                process.creationTime = entry.creationTime;
                process.depth = static_cast<int>(depth);
                process.name = platform::processBaseName(entry.pid);
                process.handle = OpenProcess(SYNCHRONIZE | PROCESS_QUERY_INFORMATION | PROCESS_TERMINATE, FALSE,
                                             entry.pid);
                processes.push_back(process);
            }
        }
    }

    platform::RunContainment containment;
    HANDLE rootHandle = nullptr;
};

// Waits up to 10 seconds and wants exit code 0: the helper's own exit code is 7 and the tree's
// destructor uses 99, so 0 marks an end brought by the termination under test. A null handle
// counts as not ended.
bool endedWithZero(const TreeProcess &process)
{
    if (!process.handle || WaitForSingleObject(process.handle, 10000) != WAIT_OBJECT_0)
        return false;
    DWORD code = 1;
    return GetExitCodeProcess(process.handle, &code) && code == 0;
}

// Running means the handle exists and a zero-length wait times out.
bool stillRunning(const TreeProcess &process)
{
    return process.handle && WaitForSingleObject(process.handle, 0) == WAIT_TIMEOUT;
}

struct TreeCase
{
    const char *name;
    const wchar_t *binDirectory;
    std::string shape;
    // Depth counts from 0 at the root.
    int abortDepth; // the level whose python.exe Abort ends; -1 for none
};

// Names are compared as sorted lists, so order within and across levels does not matter but every
// duplicate must be there.
void checkTreeShape(const RunningTree &tree, const TreeCase &treeCase)
{
    CHECK(tree.root != 0);
    CHECK(tree.admitted);
    std::vector<std::string> expected = shapeNames(treeCase.shape);
    expected.push_back("solver.exe");
    std::vector<std::string> names;
    for (const auto &process : tree.processes)
        names.push_back(process.name);
    std::sort(expected.begin(), expected.end());
    std::sort(names.begin(), names.end());
    CHECK_EQ(names, expected);
}

void abortTree(const std::wstring &binRoot, const TreeCase &treeCase)
{
    currentCase = std::string("Abort: ") + treeCase.name;
    RunningTree tree(binRoot + L"\\" + treeCase.binDirectory, treeCase.shape);
    checkTreeShape(tree, treeCase);

    // Exactly the python.exe processes at the case's Abort depth; none when abortDepth is -1.
    std::set<std::uint32_t> expected;
    for (const auto &process : tree.processes) {
        if (process.depth == treeCase.abortDepth && process.name == "python.exe")
            expected.insert(process.pid);
    }
    const platform::ProcessList chosenEntries = selection(tree.root, true);
    const std::vector<std::uint32_t> chosen = pidsOf(chosenEntries);
    CHECK_EQ(std::set<std::uint32_t>(chosen.begin(), chosen.end()), expected);
    // The size check catches a pid selected twice, which the set comparison would hide.
    CHECK_EQ(chosen.size(), expected.size());

    for (const auto &entry : chosenEntries)
        platform::terminateProcess(entry);
    // Selected processes must end with code 0, and every other process, root included, must keep
    // running.
    for (const auto &process : tree.processes) {
        if (expected.count(process.pid))
            CHECK(endedWithZero(process));
    }
    for (const auto &process : tree.processes) {
        if (!expected.count(process.pid))
            CHECK(stillRunning(process));
    }
}

void killTree(const std::wstring &binRoot, const TreeCase &treeCase)
{
    currentCase = std::string("Kill: ") + treeCase.name;
    RunningTree tree(binRoot + L"\\" + treeCase.binDirectory, treeCase.shape);
    checkTreeShape(tree, treeCase);

    // Kill must select every recorded process, with the root last.
    const std::vector<std::uint32_t> chosen = pidsOf(selection(tree.root, false));
    std::map<std::uint32_t, const TreeProcess *> byPid;
    std::map<std::uint32_t, std::size_t> position;
    for (const auto &process : tree.processes) {
        byPid[process.pid] = &process;
        // Each pid's rank in the recorded, level-by-level order, used to compare the order of
        // parents.
        position[process.pid] = position.size();
    }
    CHECK_EQ(chosen.size(), tree.processes.size());
    CHECK(!chosen.empty() && chosen.back() == tree.root);
    // Deepest level first; within a level, grouped in the order of the parents.
    bool ordered = true;
    // Adjacent pairs in the selection: depth must never increase, and at equal depth the earlier
    // one's parent must not rank after the later one's. A pid not in the tree gives a null entry
    // and fails the order.
    for (std::size_t i = 1; i < chosen.size(); ++i) {
        const TreeProcess *before = byPid[chosen[i - 1]];
        const TreeProcess *after = byPid[chosen[i]];
        if (!before || !after) {
            ordered = false;
            break;
        }
        if (before->depth < after->depth)
            ordered = false;
        if (before->depth == after->depth && position[before->parentPid] > position[after->parentPid])
            ordered = false;
    }
    CHECK(ordered);

    // Creation times: known for every process of the tree, never before the parent's.
    for (const auto &process : tree.processes) {
        CHECK(process.creationTime != 0);
        if (byPid.count(process.parentPid) && process.depth > 0)
            CHECK(process.creationTime >= byPid[process.parentPid]->creationTime);
    }

    // After Kill every recorded process must end with code 0.
    tree.kill();
    for (const auto &process : tree.processes)
        CHECK(endedWithZero(process));
}

// Processes whose parent has ended are out of the walk's reach; the run's job
// still holds them.
void killReachesOrphans(const std::wstring &binRoot)
{
    currentCase = "Kill after the parent of a subtree has ended";
    // Root with python(python(tee)) and a tee. Ending the middle python leaves python(tee) without
    // a parent in the tree, so the walk afterwards finds only the root and its tee.
    RunningTree tree(binRoot + L"\\std", "python.exe(python.exe(tee.exe)),tee.exe");
    checkTreeShape(tree, {"", L"std", "python.exe(python.exe(tee.exe)),tee.exe", -1});
    const TreeProcess *middle = tree.find("python.exe", 1);
    CHECK(middle != nullptr);
    if (!middle)
        return;
    // The entry is built from what the walk recorded, its creation time included, as the terminate
    // call requires to match.
    platform::terminateProcess({middle->pid, middle->parentPid, middle->creationTime});
    CHECK(endedWithZero(*middle));
    const platform::ProcessList walked = selection(tree.root, false);
    CHECK_EQ(walked.size(), std::size_t(2)); // the root and its tee.exe

    // The orphaned pair can be ended only through the containment; all recorded processes, the
    // already ended middle one included, must show code 0.
    tree.kill();
    for (const auto &process : tree.processes)
        CHECK(endedWithZero(process));
}

// A root that keeps starting children while it is killed.
void killWhileStarting(const std::wstring &binRoot)
{
    // Kill at once, after 100 ms and after 400 ms, while the root keeps starting spawned.exe every
    // 20 ms.
    for (const DWORD moment : {0, 100, 400}) {
        currentCase = "Kill while the run keeps starting children, after " + std::to_string(moment) + " ms";
        RunningTree tree(binRoot + L"\\spawn", "*spawned.exe");
        // No shape check, since the number of repeated children depends on timing.
        CHECK(tree.admitted);
        Sleep(moment);
        tree.kill();
        std::size_t left = 0;
        // Polls the whole system snapshot for up to 200 rounds of 50 ms, 10 seconds, until no
        // process named spawned.exe or solver.exe remains.
        for (int attempt = 0; attempt < 200; ++attempt) {
            left = 0;
            for (const auto &entry : platform::processSnapshot()) {
                const std::string name = platform::processBaseName(entry.pid);
                left += name == "spawned.exe" || name == "solver.exe" ? 1 : 0;
            }
            if (left == 0)
                break;
            Sleep(50);
        }
        CHECK_EQ(left, std::size_t(0));
    }
}

// A parent id that outlives its process may name a later process that takes
// the pid over; what is older than that process is none of its children.
void staleParentIdsAreNoChildren(const std::wstring &binRoot)
{
    currentCase = "stale parent id naming a tree member";
    RunningTree tree(binRoot + L"\\std", "python.exe,tee.exe");
    const TreeProcess *python = tree.find("python.exe", 1);
    CHECK(python != nullptr);
    if (!python)
        return;
    // This program is older than the tree: let it claim the python as parent.
    const platform::SnapshotSource doctored = [python](const platform::PidList &) {
        auto entries = platform::processSnapshot();
        for (auto &entry : entries) {
            if (entry.pid == GetCurrentProcessId())
                entry.parentPid = python->pid;
        }
        return entries;
    };
    std::set<std::uint32_t> walked;
    for (const auto &level : platform::processTreeLevels(tree.root, doctored))
        for (const auto &entry : level)
            walked.insert(entry.pid);
    CHECK_EQ(walked.size(), std::size_t(3));
    CHECK(walked.count(GetCurrentProcessId()) == 0);
    tree.kill();
}

// A pid outlives its process and may pass to another program: termination
// ends only the process that the walk found, known by its creation time.
void terminationLeavesTakenOverPidsAlone(const std::wstring &binRoot)
{
    // A creation time one tick older, and a zero time, both must leave the python running for 500
    // ms; only the exact time ends it, with code 0.
    currentCase = "termination of a pid that another process took over";
    RunningTree tree(binRoot + L"\\std", "python.exe");
    const TreeProcess *python = tree.find("python.exe", 1);
    CHECK(python != nullptr);
    if (!python)
        return;
    // What was found under this pid was older, or its time could not be read.
    platform::terminateProcess({python->pid, python->parentPid, python->creationTime - 1});
    platform::terminateProcess({python->pid, python->parentPid, 0});
    CHECK(python->handle && WaitForSingleObject(python->handle, 500) == WAIT_TIMEOUT);
    platform::terminateProcess({python->pid, python->parentPid, python->creationTime});
    CHECK(endedWithZero(*python));
}

void processNames()
{
    currentCase = "process names";
    std::set<std::uint32_t> running;
    for (const auto &entry : platform::processSnapshot())
        running.insert(entry.pid);
    CHECK(running.count(GetCurrentProcessId()) == 1);
    CHECK_EQ(platform::processBaseName(GetCurrentProcessId()), std::string("windows_checks.exe"));

    // Steps by 4 from 4 until a pid is found that the snapshot does not list.
    std::uint32_t unused = 4;
    while (running.count(unused))
        unused += 4;
    // An unknown pid has no name, is not terminated, and its walk has only the level of the root
    // itself.
    CHECK_EQ(platform::processBaseName(unused), std::string());
    platform::terminateProcess({unused, 0, 1}); // silently skipped
    CHECK_EQ(platform::processTreeLevels(unused, systemSnapshot).size(), std::size_t(1));
}

void processTrees(const std::wstring &directory)
{
    const std::wstring binRoot = directory + L"\\bin";
    const std::wstring helper = ownDirectory() + L"\\process_tree_helper.exe";
    makeDirectory(binRoot);
    // The file system ignores letter case, so the other-case name lives apart.
    const std::map<std::wstring, std::vector<std::wstring>> copies = {
        {L"std", {L"solver.exe", L"python.exe", L"tee.exe"}},
        {L"case", {L"solver.exe", L"Python.exe", L"tee.exe"}},
        {L"spawn", {L"solver.exe", L"spawned.exe"}},
    };
    for (const auto &folder : copies) {
        makeDirectory(binRoot + L"\\" + folder.first);
        for (const auto &name : folder.second) {
            currentCase = "helper copies";
            CHECK(CopyFileW(helper.c_str(), (binRoot + L"\\" + folder.first + L"\\" + name).c_str(), FALSE));
        }
    }

    // abortDepth is the level whose python.exe processes Abort must end. In the other-case folder
    // Abort expects nothing, so "Python.exe" does not count as python.exe.
    const TreeCase cases[] = {
        {"run script without children", L"std", "", -1},
        {"python and tee above a lone python", L"std", "python.exe(python.exe),tee.exe", 1},
        {"two python and two tee on the deepest level", L"std",
         "tee.exe(python.exe,tee.exe),python.exe(python.exe,tee.exe)", 2},
        {"tee without python never qualifies", L"std", "tee.exe(tee.exe)", -1},
        {"levels R, AB, CDE", L"std", "python.exe(tee.exe),tee.exe(python.exe,tee.exe)", 1},
        {"python in other letter case", L"case", "Python.exe,tee.exe", -1},
    };
    // Abort and Kill each start a fresh tree of the case's shape.
    for (const auto &treeCase : cases) {
        abortTree(binRoot, treeCase);
        killTree(binRoot, treeCase);
    }
    killReachesOrphans(binRoot);
    killWhileStarting(binRoot);
    staleParentIdsAreNoChildren(binRoot);
    terminationLeavesTakenOverPidsAlone(binRoot);
}

} // namespace

int main()
{
    wchar_t tempBuffer[MAX_PATH] = {};
    GetTempPathW(MAX_PATH, tempBuffer);
    std::wstring temp = tempBuffer;
    // GetTempPathW's result ends in a separator, dropped so the joins below add exactly one.
    if (!temp.empty() && (temp.back() == L'\\' || temp.back() == L'/'))
        temp.pop_back();
    // The process id in the folder name keeps runs side by side apart.
    const std::wstring directory = temp + L"\\tarvik-windows-" + std::to_wstring(GetCurrentProcessId());
    makeDirectory(directory);

    exportFileWrittenAndRead(directory);
    exportFileUnicodePath(directory);
    exportFileRefusedKinds(directory);
    savingHardLinkedStudy(directory);
    savingLongNames(directory);
    savingHeldStudy(directory);
    savingFlushesFirst(directory);
    savingThroughFailedReplace(directory);
    versionScan(directory);
    runScriptArgument(directory);
    // Run before the process trees, on processes that already exist.
    processNames();
    processTrees(directory);

    // The error code keeps a failed removal from throwing; the result does not change the outcome.
    std::error_code ignored;
    std::filesystem::remove_all(std::filesystem::path(directory), ignored);

    std::printf("windows: %d passed, %d failed\n", passedCount, failedCount);
    // Exit status 0 only when no check failed.
    return failedCount == 0 ? 0 : 1;
}
