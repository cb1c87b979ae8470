#include "LastStudiesFile.h"

#include "Desktop.h"
#include "ReadFile.h"
#include "SafeFile.h"
#include "Utf8Text.h"

#include <QDir>

#include <algorithm>
#include <string>

namespace {
const int maximumStudies = 10;

bool isBinaryByte(char c)
{
    const auto byte = static_cast<unsigned char>(c);
    return (byte < 0x20 && c != '\t' && c != '\r') || byte == 0x7F;
}

std::string nativeName(const QFile &file)
{
    return QDir::toNativeSeparators(file.fileName()).toUtf8().toStdString();
}
} // namespace

LastStudiesFile::LastStudiesFile()
{
    QString path = platform::profileDirectory() + "/.astkrc";
    // One level only: a missing profile directory is not ours to create, and the failure stays silent.
    QDir().mkdir(path);
    file.setFileName(path + "/tarvik");
}

void LastStudiesFile::load()
{
    studies.clear();
    // Through the study's reader: nothing that is no regular file is opened,
    // so a FIFO at the name cannot hold the window, nor a huge file its memory.
    std::string content;
    const platform::ReadResult result =
        platform::readRegularFile(nativeName(file), static_cast<std::uintmax_t>(maxFileSize), content);
    unreadFile = result != platform::ReadResult::Read && result != platform::ReadResult::Missing;
    std::size_t start = 0;
    while (start < content.size()) {
        std::string line = platform::takeLine(content, start);
        line.resize(std::min(line.size(), line.find('\0')));
        // No path to a file: bytes that are not UTF-8 would be decoded into
        // U+FFFD, which names another file, and saved back in their place;
        // control characters other than tab and CR are binary, not text.
        if (!platform::isValidUtf8(line) || std::any_of(line.begin(), line.end(), isBinaryByte))
            continue;
        // Blanks inside a path are its own: only the ends are trimmed, a CR of a CR LF with them.
        const QString study = QString::fromUtf8(line.data(), static_cast<int>(line.size())).trimmed();
        if (!study.isEmpty())
            studies.append(study);
    }
}

QStringList LastStudiesFile::getStudies()
{
    load();
    return studies;
}

void LastStudiesFile::save()
{
#ifdef Q_OS_WIN
    const QString lineEnd = QStringLiteral("\r\n");
#else
    const QString lineEnd = QStringLiteral("\n");
#endif
    // Through the safe save, as a study: a full disk or a crash never leaves
    // the list cut in the middle of a path.
    platform::saveFile(nativeName(file), studies.join(lineEnd).toUtf8().toStdString());
}

void LastStudiesFile::addStudy(const QString &path)
{
    load();
    // What was not read is not the program's list, or not one it can keep.
    if (unreadFile)
        return;
    studies.removeAll(path);
    studies.prepend(path);
    while (studies.size() > maximumStudies)
        studies.removeLast();
    save();
}
