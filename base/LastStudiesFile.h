#pragma once

#include <QFile>
#include <QStringList>

// The list of the most recently opened or saved studies, newest first, kept in
// the file ".astkrc/tarvik" of the user's profile directory. Short-lived: make
// one for each use.
class LastStudiesFile
{
public:
    LastStudiesFile();

    void load();
    QStringList getStudies();
    void save();
    void addStudy(const QString &path);

private:
    QStringList studies;
    QFile file;
};
