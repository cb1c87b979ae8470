#pragma once

#include <QString>

#include <string>

// The path rules of a study, worked on the text alone: only namesItsFile
// looks at the file system. Paths are split and compared with forward slashes.
namespace paths {

// The directory part of a path given with forward slashes: everything before
// the last "/", with no separator at its end. "C:/s/a.export" gives "C:/s",
// "C:/a.export" gives "C:", "//server/share/a.export" gives "//server/share";
// a bare name and the empty path give the empty text.
QString directoryOf(const QString &path);

// Whether a path names an export file: it ends in "export", in that letter case,
// with or without a dot before it.
bool isExportName(const QString &path);

// Whether a path's text names the file it came from. Qt reads the bytes of a
// name that are not UTF-8 as U+FFFD, and that text names another file, or
// none: so a path holding U+FFFD is taken only when the part of it up to the
// name that holds the last one exists as written, as a name that truly holds
// U+FFFD does. A lone UTF-16 surrogate, which no UTF-8 path can carry, is
// never taken.
bool namesItsFile(const QString &path);

// The study named on the command line: a relative path is taken from the
// current directory, an absolute one as it is.
QString commandLineStudyPath(const QString &argument, const QString &currentDirectory);

// The directory scanned for solver versions: the parent of the program's
// directory (given with forward slashes), with native separators, as UTF-8.
// "C:/Code_Aster/launcher" gives "C:\Code_Aster" and a drive root "D:/" gives "D:".
std::string versionsDirectory(const QString &programDirectory);

// The name the files table enters for a file chosen in the file dialog
// (forward slashes): its bare name when it lies right in the study directory,
// its full path otherwise, and always its full path when there is no study
// directory. The comparison is exact, letter case included.
QString nameInStudy(const QString &chosenPath, const QString &studyDir);

// The file that a files-table name leads to, with forward slashes: a relative
// name is taken from the study directory. Empty when it leads nowhere: an
// empty name, or a relative one while the study has no directory (it would
// otherwise be taken from wherever the program was started).
QString fileInStudy(const QString &name, const QString &studyDir);

} // namespace paths
