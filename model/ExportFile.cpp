#include "ExportFile.h"

#include "UnitText.h"
#include "WhiteSpace.h"

#include "ReadFile.h"
#include "SafeFile.h"
#include "Utf8Text.h"

#include <stdexcept>
#include <vector>

namespace {

#ifdef _WIN32
const char *const lineEnd = "\r\n";
#else
const char *const lineEnd = "\n";
#endif

// Splits at runs of white space; a CR left by a CR LF line end is white space too.
std::vector<std::string> splitWords(const std::string &line)
{
    std::vector<std::string> words;
    std::size_t pos = 0;
    while (pos < line.size()) {
        while (pos < line.size() && isWhiteSpace(line[pos]))
            ++pos;
        const std::size_t start = pos;
        while (pos < line.size() && !isWhiteSpace(line[pos]))
            ++pos;
        if (pos > start)
            words.push_back(line.substr(start, pos - start));
    }
    return words;
}

std::string firstWord(const std::string &line)
{
    std::size_t start = 0;
    while (start < line.size() && isWhiteSpace(line[start]))
        ++start;
    std::size_t end = start;
    while (end < line.size() && !isWhiteSpace(line[end]))
        ++end;
    return line.substr(start, end - start);
}

std::string joinWords(const std::vector<std::string> &words, std::size_t first, std::size_t last)
{
    std::string joined;
    for (std::size_t i = first; i < last; ++i) {
        if (i > first)
            joined += ' ';
        joined += words[i];
    }
    return joined;
}

bool isFlagsWord(const std::string &word)
{
    return !word.empty() && word.find_first_not_of("DRC") == std::string::npos;
}

// Whether a word is a unit number: an optional sign, then a digit (what follows
// is ignored, as the unit reader does).
bool readsAsNumber(const std::string &word)
{
    const std::size_t digit = !word.empty() && (word[0] == '+' || word[0] == '-') ? 1 : 0;
    return digit < word.size() && word[digit] >= '0' && word[digit] <= '9';
}

// A line end would split an entry over two lines, the second read as
// something else; a NUL byte ends a path where the system reads it, and no
// text file holds one.
bool hasForbiddenByte(const std::string &text)
{
    return text.find_first_of(std::string("\r\n\0", 3)) != std::string::npos;
}

// A byte-order mark, or a first character whose other byte is NUL, as
// Notepad's "Unicode" and other UTF-16 writers leave. Its lines would read as
// no line at all.
bool isUtf16(const std::string &content)
{
    if (content.compare(0, 2, "\xFF\xFE") == 0 || content.compare(0, 2, "\xFE\xFF") == 0)
        return true;
    if (content.size() < 2 || (content[0] == '\0') == (content[1] == '\0'))
        return false;
    const unsigned char other = static_cast<unsigned char>(content[0] == '\0' ? content[1] : content[0]);
    return other >= 0x20 ? other < 0x7F : isWhiteSpace(static_cast<char>(other));
}

} // namespace

ExportFile::ExportFile(const std::deque<std::shared_ptr<AsterFile>> &files_,
                       const std::deque<std::shared_ptr<AsterParameter>> &parameters_)
    : files(files_), parameters(parameters_)
{
}

ExportFile::ExportFile(const std::string &path)
    : readState(ReadState::Missing)
{
    if (path.empty())
        return;
    std::string content;
    switch (platform::readRegularFile(path, maxFileSize, content)) {
    case platform::ReadResult::Read:
        break;
    case platform::ReadResult::Missing:
        return;
    case platform::ReadResult::TooLarge:
        readState = ReadState::TooLarge;
        return;
    case platform::ReadResult::NotRegular:
    case platform::ReadResult::Unreadable:
        readState = ReadState::Unreadable;
        return;
    }
    if (isUtf16(content)) {
        readState = ReadState::Utf16;
        return;
    }
    // Editors may start a UTF-8 file with a byte-order mark.
    std::size_t start = content.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
    std::size_t fileLines = 0;
    while (start < content.size()) {
        std::string line = platform::takeLine(content, start);
        // CR LF and LF line ends read alike on every platform.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        // The kind is the first word, as the solver reads it: indented
        // entries count, and prose that merely begins with a kind letter does not.
        const std::string kind = firstWord(line);
        const bool parameterLine = kind == "A" || kind == "P";
        const bool fileLine = kind == "F" || kind == "R";
        if (!parameterLine && !fileLine)
            continue;
        // A saved study would carry a NUL byte on, and the solver could not
        // use it. Bytes that are not UTF-8 would show and be saved as U+FFFD:
        // the study would no longer name its files.
        const ReadState refused = fileLine && ++fileLines > maxFileLines   ? ReadState::TooManyFileLines
                                  : line.find('\0') != std::string::npos ? ReadState::NulByte
                                  : !platform::isValidUtf8(line)          ? ReadState::NotUtf8
                                                                          : ReadState::Study;
        if (refused != ReadState::Study) {
            files.clear();
            parameters.clear();
            readState = refused;
            return;
        }
        if (parameterLine)
            parseParameterLine(line);
        else
            parseFileLine(line);
    }
    readState = files.empty() && parameters.empty() ? ReadState::NoStudyLine : ReadState::Study;
}

std::deque<std::shared_ptr<AsterFile>> &ExportFile::getFiles()
{
    return files;
}

std::deque<std::shared_ptr<AsterParameter>> &ExportFile::getParameters()
{
    return parameters;
}

ExportFile::ReadState ExportFile::getReadState() const
{
    return readState;
}

bool ExportFile::write(const std::string &path) const
{
    // Nothing is quoted in an export file, so a text that cannot stand in a
    // line as it is keeps the whole study from being written.
    std::string content;
    for (const auto &parameter : parameters) {
        if (!parameter->isValid())
            continue;
        const std::string line = parameter->getKind() + ' ' + parameter->getName() + ' ' + parameter->getValue();
        if (hasForbiddenByte(line))
            return false;
        content += line + lineEnd;
    }
    for (const auto &file : files) {
        if (!file->isValid())
            continue;
        const std::string line = file->getKind() + ' ' + file->getType() + ' ' + file->getName() + ' ' +
                                 file->getFlags() + ' ' + std::to_string(file->getUnit());
        if (hasForbiddenByte(line))
            return false;
        content += line + lineEnd;
    }
    if (content.size() > maxFileSize)
        return false;
    return platform::saveFile(path, content);
}

void ExportFile::parseParameterLine(const std::string &line)
{
    const std::vector<std::string> words = splitWords(line);
    const std::string name = words.size() > 1 ? words[1] : std::string();
    const std::string value = words.size() > 2 ? joinWords(words, 2, words.size()) : std::string();
    std::shared_ptr<AsterParameter> parameter;
    try {
        parameter = std::make_shared<AsterParameter>(name, value);
    } catch (const std::invalid_argument &) {
        return; // a memjeveux value without a number: skip the line, read on
    } catch (const std::out_of_range &) {
        return;
    }
    if (parameter->isValid())
        parameters.push_back(parameter);
}

void ExportFile::parseFileLine(const std::string &line)
{
    // Kind, type, path, flags, unit. The writer leaves the flags field empty
    // when no flag is set and writes a path with its blanks, and hand-written
    // lines may leave out the unit or the flags. So the last word is the unit
    // only when it reads as a number, the word before it (or the last word,
    // without a unit) is the flags only when it is made of D, R and C alone,
    // and the words between the type and those are the path, joined by one
    // blank. Known limits: a path that is only a number, on a line without a
    // unit, reads as the unit; a path whose last word is such a letter word
    // (such as "D") and that has no flags reads that word as the flags; and
    // runs of white space inside a path, or at its ends, read as one blank or none.
    const std::vector<std::string> words = splitWords(line);
    const std::string type = words.size() > 1 ? words[1] : std::string();
    std::size_t pathEnd = words.size();
    int unit = 0;
    if (pathEnd > 2 && readsAsNumber(words[pathEnd - 1])) {
        --pathEnd;
        unit = unitFromText(words[pathEnd]);
    }
    std::string flags;
    if (pathEnd > 2 && isFlagsWord(words[pathEnd - 1])) {
        --pathEnd;
        flags = words[pathEnd];
    }
    const std::string name = pathEnd > 2 ? joinWords(words, 2, pathEnd) : std::string();
    files.push_back(std::make_shared<AsterFile>(type, name, flags, unit));
}
