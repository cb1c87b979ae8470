#include "LastStudiesFile.h"

#include "Desktop.h"
#include "SafeFile.h"

#include <QByteArray>
#include <QDir>

namespace {
const int maximumStudies = 10;
}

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
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return;
    while (!file.atEnd()) {
        QByteArray line = file.readLine();
        const int nul = line.indexOf('\0');
        if (nul >= 0)
            line.truncate(nul);
        // Blanks inside a path are its own: only the ends are trimmed.
        const QString study = QString::fromUtf8(line).trimmed();
        if (!study.isEmpty())
            studies.append(study);
    }
    file.close();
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
    platform::saveFile(QDir::toNativeSeparators(file.fileName()).toUtf8().toStdString(),
                       studies.join(lineEnd).toUtf8().toStdString());
}

void LastStudiesFile::addStudy(const QString &path)
{
    load();
    studies.removeAll(path);
    studies.prepend(path);
    while (studies.size() > maximumStudies)
        studies.removeLast();
    save();
}
