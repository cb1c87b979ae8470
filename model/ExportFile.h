#pragma once

#include "AsterFile.h"
#include "AsterParameter.h"

#include <cstdint>
#include <deque>
#include <memory>
#include <string>

// The content of one export file: parameter entries and file entries.
class ExportFile
{
public:
    ExportFile(const std::deque<std::shared_ptr<AsterFile>> &files,
               const std::deque<std::shared_ptr<AsterParameter>> &parameters);
    // The largest export file that is read. Real ones hold a few hundred
    // bytes, a large study a few hundred lines.
    static constexpr std::uintmax_t maxFileSize = 4 * 1024 * 1024;
    // The most file lines a study is read with, and the most rows the files
    // table takes, so that a study Save writes reads back whole. A file line
    // costs the window a row of widgets, some 40 kB: a few MiB of short lines
    // would hold the window for minutes. The largest real studies hold some
    // 500. Parameter lines make no row; the size limit bounds them.
    static constexpr std::size_t maxFileLines = 1000;

    // How reading the file at a path went. Only a Study gives entries.
    enum class ReadState {
        Study,            // at least one study line gave an entry
        NoStudyLine,      // the file was read, and no line of it gave an entry
        Missing,          // no file at the path, or an empty path
        Unreadable,       // the file is there but could not be opened or read, or it
                          // is no regular file (a directory, FIFO, device or socket)
        TooLarge,         // a regular file over maxFileSize, not read
        TooManyFileLines, // more than maxFileLines file lines: no entry kept
        NulByte,          // a parameter or file line holds a NUL byte: no entry kept
        NotUtf8,          // a parameter or file line is not UTF-8 text: no entry kept
        Utf16             // the file is UTF-16 text, which is not read
    };

    // Reads the export file at a UTF-8 path; a file that gives no study (see
    // ReadState) gives two empty lists. Nothing is opened that is no regular file.
    explicit ExportFile(const std::string &path);

    std::deque<std::shared_ptr<AsterFile>> &getFiles();
    std::deque<std::shared_ptr<AsterParameter>> &getParameters();
    // Of the reading constructor; a study made from two lists is a Study.
    ReadState getReadState() const;

    // Writes the export file at a UTF-8 path; true when the whole file was written.
    // A failed write leaves an existing file at the path as it was. An entry
    // whose text holds a line end would write more lines than entries, and
    // one that holds a NUL byte a name no system can open: such a study is
    // not written at all, nor one larger than maxFileSize, which would not
    // be read back.
    bool write(const std::string &path) const;

private:
    void parseParameterLine(const std::string &line);
    void parseFileLine(const std::string &line);

    std::deque<std::shared_ptr<AsterFile>> files;
    std::deque<std::shared_ptr<AsterParameter>> parameters;
    ReadState readState = ReadState::Study;
};
