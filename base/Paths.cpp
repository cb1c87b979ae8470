/*
 * Splits, joins and checks study paths: directoryOf is the splitter under nameInStudy and
 * versionsDirectory, and fileInStudy joins a bare table name back onto the study directory that
 * nameInStudy stripped.
 */
#include "Paths.h"

#include <QDir>
#include <QFileInfo>

namespace paths {

QString directoryOf(const QString &path)
{
    const int slash = path.lastIndexOf(QLatin1Char('/'));
    return slash < 0 ? QString() : path.left(slash);
}

bool isExportName(const QString &path)
{
    return path.endsWith(QLatin1String("export"), Qt::CaseSensitive);
}

bool namesItsFile(const QString &path)
{
    if (!path.isValidUtf16())
        return false;
    const QString slashed = QDir::fromNativeSeparators(path);
    const int replaced = slashed.lastIndexOf(QChar(QChar::ReplacementCharacter));
    if (replaced < 0)
        return true;
    const int nameEnd = slashed.indexOf(QLatin1Char('/'), replaced);
    const QFileInfo written(nameEnd < 0 ? slashed : slashed.left(nameEnd));
    return written.exists() || written.isSymLink();
}

QString commandLineStudyPath(const QString &argument, const QString &currentDirectory)
{
    if (!QFileInfo(argument).isRelative())
        return argument;
    // Joined with one separator, also at the root, where the directory ends with one.
    return QDir(currentDirectory).absoluteFilePath(argument);
}

std::string versionsDirectory(const QString &programDirectory)
{
    return QDir::toNativeSeparators(directoryOf(programDirectory)).toUtf8().toStdString();
}

QString nameInStudy(const QString &chosenPath, const QString &studyDir)
{
    if (studyDir.isEmpty() || directoryOf(chosenPath) != studyDir)
        return chosenPath;
    // A slash is surely there, since directoryOf matched a non-empty studyDir.
    return chosenPath.mid(chosenPath.lastIndexOf(QLatin1Char('/')) + 1);
}

QString fileInStudy(const QString &name, const QString &studyDir)
{
    const QString path = QDir::fromNativeSeparators(name);
    if (path.isEmpty() || !QFileInfo(path).isRelative())
        return path;
    if (studyDir.isEmpty())
        return QString();
    return studyDir + QLatin1Char('/') + path;
}

} // namespace paths
