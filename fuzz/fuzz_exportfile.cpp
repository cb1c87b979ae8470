// libFuzzer target: any bytes read as an export file, and as a "memjeveux"
// value. Besides crashes, hangs and sanitizer reports it traps when:
// - the reader lets an error out that no "memjeveux" line explains;
// - an entry read breaks the entries' invariants, or holds a NUL byte;
// - a study is read with more file entries than the limit;
// - a study written and read back loses or changes entries;
// - the read state of a readable file does not follow the entries read.

#include "AsterFile.h"
#include "AsterParameter.h"
#include "AsterTables.h"
#include "ExportFile.h"
#include "WhiteSpace.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

// The directory for both scratch files is TARVIK_FUZZ_DIR when it is set and not empty, and
// otherwise the system's temporary directory.
std::filesystem::path workDirectory()
{
    const char *configured = std::getenv("TARVIK_FUZZ_DIR");
    return configured && *configured ? std::filesystem::path(configured)
                                     : std::filesystem::temp_directory_path();
}

const std::filesystem::path &inputPath()
{
    // Built once per process on first call; the process id in the name keeps fuzzing processes
    // that share the directory from writing over each other's files.
    static const std::filesystem::path path =
        workDirectory() / ("tarvik-fuzz-" + std::to_string(getpid()) + "-in.export");
    return path;
}

const std::filesystem::path &roundTripPath()
{
    // Uses the same scheme as the input path with its own suffix, so the study written back never
    // replaces the input file.
    static const std::filesystem::path path =
        workDirectory() / ("tarvik-fuzz-" + std::to_string(getpid()) + "-out.export");
    return path;
}

void removeFiles()
{
    // The error_code overload makes removing a file that was never created a silent no-op instead
    // of a thrown exception.
    std::error_code ignored;
    std::filesystem::remove(inputPath(), ignored);
    std::filesystem::remove(roundTripPath(), ignored);
}

void require(bool condition, const char *what)
{
    if (!condition) {
        std::fprintf(stderr, "export file fuzzer: %s\n", what);
        // It calls abort rather than returning, so libFuzzer records the current input as a
        // crashing case.
        std::abort();
    }
}

std::vector<std::string> words(const std::string &line)
{
    std::vector<std::string> result;
    std::string word;
    // A trailing blank flushes the last word, and runs of whitespace give no empty words, so "P
    // memjeveux 8" yields P, memjeveux and 8.
    for (const char c : line + ' ') {
        if (isWhiteSpace(c)) {
            if (!word.empty())
                result.push_back(word);
            word.clear();
        } else {
            word += c;
        }
    }
    return result;
}

// Whether some parameter line names "memjeveux": the one kind of line whose
// error (a value without a number, or too large) reading may pass on.
bool hasMemjeveuxLine(const std::string &content)
{
    std::size_t start = 0;
    while (start < content.size()) {
        std::size_t end = content.find('\n', start);
        // A last line with no newline still ends at the content's end.
        if (end == std::string::npos)
            end = content.size();
        const std::vector<std::string> lineWords = words(content.substr(start, end - start));
        start = end + 1;
        // Only the first two words count: a kind letter A or P, then the name, whatever value
        // follows or is missing.
        if (lineWords.size() >= 2 && (lineWords[0] == "A" || lineWords[0] == "P") &&
            lineWords[1] == "memjeveux")
            return true;
    }
    return false;
}

void checkEntries(ExportFile &study)
{
    for (const auto &parameter : study.getParameters()) {
        require(parameter && parameter->isValid(), "an invalid parameter was kept");
        const std::string name = parameter->getName();
        require(std::find(parameterNames.begin(), parameterNames.end(), name) != parameterNames.end() &&
                    !name.empty(),
                "a parameter name outside the table");
        // The kind letter is A for args and for no other name.
        require((parameter->getKind() == "A") == (name == "args"), "kind letter does not follow the name");
        require(parameter->getValue().find('\0') == std::string::npos, "a NUL byte was read into a value");
    }
    for (const auto &file : study.getFiles()) {
        require(file != nullptr, "an empty file entry");
        const std::string type = file->getType();
        require(std::find(fileTypeNames.begin(), fileTypeNames.end(), type) != fileTypeNames.end(),
                "a file type outside the table");
        // Likewise R goes with base and repe only.
        require((file->getKind() == "R") == (type == "base" || type == "repe"), "kind letter does not follow the type");
        require(file->getName().find('\0') == std::string::npos, "a NUL byte was read into a file name");
        const std::string flags = file->getFlags();
        // The text lists the set flags in D, R, C order, so a compressed data file must give "DC"
        // and a file with no flags an empty text.
        require(flags == std::string(file->isData() ? "D" : "") + (file->isResult() ? "R" : "") +
                             (file->isCompressed() ? "C" : ""),
                "flags text does not follow the flags");
    }
}

void checkRoundTrip(ExportFile &study)
{
    // The entries are handed to a fresh study and written, and a failed write traps before
    // anything is read back.
    require(ExportFile(study.getFiles(), study.getParameters()).write(roundTripPath().string()),
            "writing a study that was read failed");
    ExportFile back(roundTripPath().string());
    const auto &parameters = study.getParameters();
    const auto &backParameters = back.getParameters();
    require(parameters.size() == backParameters.size(), "parameters lost in a write and read back");
    // Entries are compared by position, so a reorder counts as a change just as a loss does.
    for (std::size_t i = 0; i < parameters.size(); ++i) {
        require(parameters[i]->getName() == backParameters[i]->getName(), "a parameter name changed");
        require(parameters[i]->getValue() == backParameters[i]->getValue(), "a parameter value changed");
    }
    const auto &files = study.getFiles();
    const auto &backFiles = back.getFiles();
    require(files.size() == backFiles.size(), "file entries lost in a write and read back");
    for (std::size_t i = 0; i < files.size(); ++i) {
        require(files[i]->getType() == backFiles[i]->getType(), "a file type changed");
        require(files[i]->getUnit() == backFiles[i]->getUnit(), "a unit changed");
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    // Removal runs on a normal exit only; std::abort from require skips atexit handlers and leaves
    // the files in place.
    std::atexit(removeFiles);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    // Built from pointer and size, so NUL bytes in the input stay in the text.
    const std::string content(reinterpret_cast<const char *>(data), size);

    // The value alone, as the grid or a reader would hand it over.
    try {
        // Any exception other than the two caught escapes the fuzzer, and libFuzzer reports it as
        // a crash.
        const AsterParameter parameter("memjeveux", content);
        require(parameter.isValid() && parameter.getName() == "memory_limit", "memjeveux is not memory_limit");
        require(!parameter.getValue().empty(), "memjeveux gave an empty value");
    } catch (const std::invalid_argument &) {
    } catch (const std::out_of_range &) {
    }

    {
        // The stream is binary and truncating, so the file holds exactly the input bytes; the
        // enclosing block closes the stream, flushing it before the reader opens the file.
        std::ofstream out(inputPath(), std::ios::binary | std::ios::trunc);
        out.write(content.data(), static_cast<std::streamsize>(content.size()));
    }
    try {
        ExportFile study(inputPath().string());
        // If any entries were read the state must be Study, and if none were it must be one of the
        // refusal states listed.
        const bool read = !study.getFiles().empty() || !study.getParameters().empty();
        const ExportFile::ReadState state = study.getReadState();
        require(read ? state == ExportFile::ReadState::Study
                     : state == ExportFile::ReadState::NoStudyLine ||
                           state == ExportFile::ReadState::TooManyFileLines ||
                           state == ExportFile::ReadState::NulByte || state == ExportFile::ReadState::NotUtf8 ||
                           state == ExportFile::ReadState::Utf16,
                "the read state does not follow the entries read");
        require(study.getFiles().size() <= ExportFile::maxFileLines, "more file entries than a study is read with");
        checkEntries(study);
        checkRoundTrip(study);
    } catch (const std::invalid_argument &) {
        // A thrown error is accepted only when some A or P line names memjeveux, since that
        // parameter is the one whose conversion may fail.
        require(hasMemjeveuxLine(content), "invalid_argument without a memjeveux line");
    } catch (const std::out_of_range &) {
        require(hasMemjeveuxLine(content), "out_of_range without a memjeveux line");
    }
    return 0;
}
