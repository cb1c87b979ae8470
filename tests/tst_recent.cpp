#include "TestMain.h"

#include "FullDisk.h"
#include "LastStudiesFile.h"

#include <QDir>
#include <QFile>

// The recent-studies file, read and written through LastStudiesFile alone.
class TestRecent : public QObject
{
    Q_OBJECT
private:
    static QString profile() { return QDir::fromNativeSeparators(qEnvironmentVariable("USERPROFILE")); }
    static QString recentPath() { return profile() + "/.astkrc/tarvik"; }

    static void writeRecent(const QByteArray &content)
    {
        QDir().mkpath(profile() + "/.astkrc");
        QFile file(recentPath());
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
    }

    static QByteArray readRecent()
    {
        QFile file(recentPath());
        if (!file.open(QIODevice::ReadOnly))
            return QByteArray();
        return file.readAll();
    }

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
    void init() { QDir(profile() + "/.astkrc").removeRecursively(); }

    void noFileYet()
    {
        QVERIFY(!QFileInfo::exists(profile() + "/.astkrc"));
        QCOMPARE(LastStudiesFile().getStudies(), QStringList());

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
        QTest::newRow("twelve read whole") << joined(numbered(1, 12)) << numbered(1, 12);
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
        QTest::newRow("ten: oldest dropped") << joined(numbered(1, 10)) << "C:\\s\\new.export"
                                             << (QStringList{"C:\\s\\new.export"} + numbered(1, 9));
        QTest::newRow("twelve trimmed to ten") << joined(numbered(1, 12)) << "C:\\s\\new.export"
                                               << (QStringList{"C:\\s\\new.export"} + numbered(1, 9));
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
        QCOMPARE(QDir(profile() + "/.astkrc").entryList(QDir::Files | QDir::Hidden), QStringList{"tarvik"});
    }

    void missingProfileDirectory()
    {
        const QByteArray saved = qgetenv("USERPROFILE");
        const QString missing = profile() + "/gone/deeper";
        qputenv("USERPROFILE", QDir::toNativeSeparators(missing).toLocal8Bit());
        LastStudiesFile().addStudy("C:\\s\\a.export");
        QCOMPARE(LastStudiesFile().getStudies(), QStringList());
        qputenv("USERPROFILE", saved);
        QVERIFY(!QFileInfo::exists(profile() + "/gone")); // only one level is ever created
    }

    void homeWithoutUserProfile()
    {
        const QByteArray saved = qgetenv("USERPROFILE");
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
