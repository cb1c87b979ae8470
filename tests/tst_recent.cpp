/*
 * Tests the recent-studies list that LastStudiesFile keeps at USERPROFILE's .astkrc/tarvik.
 * Reading drops blank, non-UTF-8 and binary lines, trims line ends and keeps duplicates. Recording
 * puts the new path first, removes its earlier copies and keeps ten. A full disk, or a FIFO,
 * directory, oversized file or device link at the list's name, leaves what was there untouched.
 * The helpers read and write the file's bytes directly, to set up and check what LastStudiesFile
 * sees, and init clears the directory before every test.
 */
#include "TestMain.h"

#include "FullDisk.h"
#include "LastStudiesFile.h"

#include <QDir>
#include <QFile>

#include <chrono>
#include <future>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

// The recent-studies file, read and written through LastStudiesFile alone.
class TestRecent : public QObject
{
    Q_OBJECT
private:
    // Forward slashes throughout, so the paths built here match the QDir paths the checks compare
    // against, whatever separators the variable holds.
    static QString profile() { return QDir::fromNativeSeparators(qEnvironmentVariable("USERPROFILE")); }
    static QString recentPath() { return profile() + "/.astkrc/tarvik"; }

    // The directory is made first because init deletes it before every test.
    static void writeRecent(const QByteArray &content)
    {
        QDir().mkpath(profile() + "/.astkrc");
        QFile file(recentPath());
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
    }

    // A missing file and an empty file both come back as an empty array.
    static QByteArray readRecent()
    {
        QFile file(recentPath());
        if (!file.open(QIODevice::ReadOnly))
            return QByteArray();
        return file.readAll();
    }

    // Both bounds are included: numbered(1, 3) gives C:\s\1.export, C:\s\2.export and
    // C:\s\3.export.
    static QStringList numbered(int from, int to)
    {
        QStringList paths;
        for (int i = from; i <= to; ++i)
            paths << QStringLiteral("C:\\s\\%1.export").arg(i);
        return paths;
    }

    // What the program writes between entries: a line feed, or CR LF on Windows.
    static QByteArray joined(const QStringList &paths)
    {
#ifdef Q_OS_WIN
        return paths.join("\r\n").toUtf8();
#else
        return paths.join("\n").toUtf8();
#endif
    }

private slots:
    // Runs before each test function and each data row, so no row sees a list left by another.
    void init() { QDir(profile() + "/.astkrc").removeRecursively(); }

    void noFileYet()
    {
        QVERIFY(!QFileInfo::exists(profile() + "/.astkrc"));
        QCOMPARE(LastStudiesFile().getStudies(), QStringList());

        // addStudy creates the missing .astkrc directory itself, one level below the profile.
        LastStudiesFile().addStudy("C:\\s\\a.export");
        QCOMPARE(readRecent(), QByteArray("C:\\s\\a.export")); // no line end after the only entry
        QCOMPARE(LastStudiesFile().getStudies(), QStringList{"C:\\s\\a.export"});
    }

    void reading_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QStringList>("expected");

        QTest::newRow("LF line ends") << QByteArray("/a.export\n/b.export") << QStringList{"/a.export", "/b.export"};
        QTest::newRow("CR LF line ends")
            << QByteArray("/a.export\r\n/b.export\r\n") << QStringList{"/a.export", "/b.export"};
        QTest::newRow("empty and blank lines skipped")
            << QByteArray("\n/a.export\n   \n\t\n\n/b.export\n\n") << QStringList{"/a.export", "/b.export"};
        QTest::newRow("ends trimmed, inner blanks kept")
            << QByteArray("  /my  \t study/two  spaces.export \t\n") << QStringList{"/my  \t study/two  spaces.export"};
        QTest::newRow("cut at NUL") << (QByteArray("/a.export") + '\0' + "garbage\n/b.export")
                                    << QStringList{"/a.export", "/b.export"};
        QTest::newRow("UTF-8") << QByteArray("/\xc3\xa9tude/\xe6\xa2\x81.export")
                               << QStringList{QString::fromUtf8("/\xc3\xa9tude/\xe6\xa2\x81.export")};
        QTest::newRow("duplicates kept")
            << QByteArray("/a.export\n/a.export") << QStringList{"/a.export", "/a.export"};
        // Reading does not cut the list at ten; only recording trims it (see "twelve trimmed to
        // ten").
        QTest::newRow("twelve read whole") << joined(numbered(1, 12)) << numbered(1, 12);
        // No path could be opened by such a text, and it would be saved back as U+FFFD.
        QTest::newRow("Latin-1 line left out")
            << QByteArray("/\xE9tude.export\n/b.export") << QStringList{"/b.export"};
        QTest::newRow("binary lines left out")
            << QByteArray("\x89PNG\r\n\x1A\n\xFF\xD8\xFF\xE0\n/b.export\n\xC0\x80") << QStringList{"/b.export"};
        const QByteArray last = "/last.export";
        // The file is exactly maxFileSize bytes: 9 for "/a.export", maxFileSize - 22 blanks, 1
        // line feed and 12 for "/last.export". The blanks are trimmed off the first line's end.
        QTest::newRow("a list of the largest size read")
            << QByteArray("/a.export") + QByteArray(int(LastStudiesFile::maxFileSize) - 10 - last.size(), ' ') + "\n"
                   + last
            << QStringList{"/a.export", "/last.export"};
    }

    void reading()
    {
        QFETCH(QByteArray, content);
        QFETCH(QStringList, expected);
        writeRecent(content);
        QCOMPARE(LastStudiesFile().getStudies(), expected);
    }

    void recording_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QStringList>("expected");

        QTest::newRow("newest first") << QByteArray("C:\\s\\a.export") << "C:\\s\\b.export"
                                      << QStringList{"C:\\s\\b.export", "C:\\s\\a.export"};
        // Only copies of the path being added are removed; the other duplicates, here the two "a"
        // entries, stay in their order.
        QTest::newRow("known path moves to front")
            << QByteArray("C:\\s\\a.export\nC:\\s\\b.export\nC:\\s\\a.export\nC:\\s\\c.export") << "C:\\s\\c.export"
            << QStringList{"C:\\s\\c.export", "C:\\s\\a.export", "C:\\s\\b.export", "C:\\s\\a.export"};
        QTest::newRow("every copy removed")
            << QByteArray("C:\\s\\a.export\nC:\\s\\b.export\nC:\\s\\a.export") << "C:\\s\\a.export"
            << QStringList{"C:\\s\\a.export", "C:\\s\\b.export"};
        QTest::newRow("letter case kept apart")
            << QByteArray("C:\\S\\a.export") << "C:\\s\\a.export" << QStringList{"C:\\s\\a.export", "C:\\S\\a.export"};
        QTest::newRow("separators kept apart")
            << QByteArray("C:/s/a.export") << "C:\\s\\a.export" << QStringList{"C:\\s\\a.export", "C:/s/a.export"};
        // Ten entries plus the new one make eleven, so the oldest, 10, is dropped and 1 to 9
        // follow the new path.
        QTest::newRow("ten: oldest dropped") << joined(numbered(1, 10)) << "C:\\s\\new.export"
                                             << (QStringList{"C:\\s\\new.export"} + numbered(1, 9));
        QTest::newRow("twelve trimmed to ten") << joined(numbered(1, 12)) << "C:\\s\\new.export"
                                               << (QStringList{"C:\\s\\new.export"} + numbered(1, 9));
        // Recording rewrites the whole list from what reading kept, so a line left out on reading
        // vanishes from the file.
        QTest::newRow("Latin-1 line not written back")
            << QByteArray("/\xE9tude.export\nC:\\s\\a.export") << "C:\\s\\b.export"
            << QStringList{"C:\\s\\b.export", "C:\\s\\a.export"};
        // The new path matches the stored line only because reading keeps inner blanks as written;
        // otherwise a second entry would appear.
        QTest::newRow("inner blanks read as written: no second entry")
            << QByteArray("C:\\my  study\\two  spaces.export\nC:\\s\\a.export") << "C:\\my  study\\two  spaces.export"
            << QStringList{"C:\\my  study\\two  spaces.export", "C:\\s\\a.export"};
    }

    void recording()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, path);
        QFETCH(QStringList, expected);
        writeRecent(content);
        LastStudiesFile().addStudy(path);
        // Entries are joined by the platform's line end, with none after the last one.
        QCOMPARE(readRecent(), joined(expected));
    }

    // The disk fills up while the list is written: the list stays as it was.
    void fullDiskKeepsTheList()
    {
        if (!testsupport::FullDisk::supported())
            QSKIP("no file size limit to stand for a full disk here");
        const QByteArray old = joined(numbered(1, 10));
        writeRecent(old);
        {
            testsupport::FullDisk full(20);
            LastStudiesFile().addStudy("C:\\s\\new.export");
        }
        QCOMPARE(readRecent(), old);
        // Apart from the list keeping its old bytes, no other file may be left behind in .astkrc
        // by the failed write.
        QCOMPARE(QDir(profile() + "/.astkrc").entryList(QDir::Files | QDir::Hidden), QStringList{"tarvik"});
    }

    // Whatever sits at the list's name is looked at before it is opened: the
    // list reads as empty at once, and nothing is written over it.
    void somethingElseAtTheName_data()
    {
        QTest::addColumn<QString>("kind"); // "fifo", "directory", "too large", "noise" or "device link"
        QTest::newRow("FIFO") << "fifo";
        QTest::newRow("directory") << "directory";
        QTest::newRow("a byte over the limit") << "too large";
        QTest::newRow("50 MB of noise") << "noise";
        QTest::newRow("link to an endless device") << "device link";
    }

    void somethingElseAtTheName()
    {
        QFETCH(QString, kind);
        QVERIFY(QDir().mkpath(profile() + "/.astkrc"));
        const QByteArray name = QFile::encodeName(recentPath());
        if (kind == "directory") {
            QVERIFY(QDir().mkdir(recentPath()));
        } else if (kind == "too large" || kind == "noise") {
            // Sparse, with a study on its first line.
            writeRecent("C:\\s\\a.export\n");
            // resize extends the file past its first line, to one byte over the size limit or to
            // 50 MiB.
            QVERIFY(QFile(recentPath()).resize(kind == "noise" ? 50 * 1024 * 1024 : LastStudiesFile::maxFileSize + 1));
        } else {
#ifdef Q_OS_UNIX
            // The name becomes a FIFO, which blocks an open for reading until a writer comes, or a
            // link to /dev/zero, which never reaches end of file.
            if (kind == "fifo")
                QCOMPARE(mkfifo(name.constData(), 0644), 0);
            else
                QCOMPARE(symlink("/dev/zero", name.constData()), 0);
#else
            // On Windows the FIFO and device link rows are skipped.
            QSKIP("no FIFO or endless device by a file name here");
#endif
        }
        // Taken before the list is used, so the checks below can show that nothing was written
        // over the name.
        const QFileInfo before(recentPath());

        // On a thread of its own: a reader that waits on the FIFO is freed by a
        // writer that comes and goes, and fails the test instead of hanging it.
        auto using_ = std::async(std::launch::async, [] {
            const QStringList studies = LastStudiesFile().getStudies();
            LastStudiesFile().addStudy("C:\\s\\b.export");
            return studies;
        });
        bool waited = false;
        // The first wait lasts 60 seconds. After that, each second opens the name for writing
        // without blocking, which frees a reader stuck opening a FIFO; with no reader, POSIX fails
        // that open at once.
        while (using_.wait_for(std::chrono::seconds(waited ? 1 : 60)) != std::future_status::ready) {
            waited = true;
#ifdef Q_OS_UNIX
            const int fd = open(name.constData(), O_WRONLY | O_NONBLOCK);
            if (fd >= 0)
                close(fd);
#endif
        }
        const QStringList studies = using_.get();
        // The list must be done within the first wait, without a writer having to free it.
        QVERIFY2(!waited, "the list's reader waited on what sits at its name");
        QCOMPARE(studies, QStringList());
        const QFileInfo after(recentPath());
        // Same kind, size and modification time: addStudy left the thing at the name as it was.
        QCOMPARE(after.isDir(), before.isDir());
        QCOMPARE(after.isSymLink(), before.isSymLink());
        QCOMPARE(after.size(), before.size());
        QCOMPARE(after.lastModified(), before.lastModified());
        // System and hidden entries are listed too, so nothing at all may be created beside the
        // name.
        QCOMPARE(QDir(profile() + "/.astkrc").entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
                 QStringList{"tarvik"});
    }

    void missingProfileDirectory()
    {
        const QByteArray saved = qgetenv("USERPROFILE");
        // Two levels that do not exist. addStudy makes only .astkrc below the profile, so the
        // write fails and the list reads as empty.
        const QString missing = profile() + "/gone/deeper";
        qputenv("USERPROFILE", QDir::toNativeSeparators(missing).toLocal8Bit());
        LastStudiesFile().addStudy("C:\\s\\a.export");
        QCOMPARE(LastStudiesFile().getStudies(), QStringList());
        // Restored before the check, so profile() names the real profile directory again.
        qputenv("USERPROFILE", saved);
        QVERIFY(!QFileInfo::exists(profile() + "/gone")); // only one level is ever created
    }

    void homeWithoutUserProfile()
    {
        const QByteArray saved = qgetenv("USERPROFILE");
        // With USERPROFILE unset, the list goes under QDir::homePath(), which the checks below
        // read directly.
        qunsetenv("USERPROFILE");
        LastStudiesFile().addStudy("/s/a.export");
        qputenv("USERPROFILE", saved);
        QFile file(QDir::homePath() + "/.astkrc/tarvik");
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray("/s/a.export"));
    }
};

TARVIK_TEST_MAIN(TestRecent)
#include "tst_recent.moc"
