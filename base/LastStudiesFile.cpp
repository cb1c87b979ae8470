#include "LastStudiesFile.h"

#include "Desktop.h"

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
        const QString study = QString::fromUtf8(line).simplified();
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
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text))
        return;
    file.write(studies.join('\n').toUtf8());
    file.close();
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
