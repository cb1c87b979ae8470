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

    // The largest list file that is read: ten paths of 3,000 bytes fit in
    // it, where a Windows path of 260 characters takes 780 at most. It also bounds
    // the File menu, which shows every line read, to a size that still opens
    // at once. Whatever else sits at the file's name is not read, nor written over.
    static constexpr qint64 maxFileSize = 32 * 1024;

    void load();
    QStringList getStudies();
    void save();
    void addStudy(const QString &path);

private:
    QStringList studies;
    QFile file;
    // Something is at the file's name that load did not read: a FIFO, a
    // device, a directory, a file over maxFileSize or one this user may not read.
    bool unreadFile = false;
};
