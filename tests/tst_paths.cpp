/*
 * Table-driven checks of the free functions in paths. Each row of rules_data names a function, an
 * input path, a base directory where one is taken and the expected result; rules dispatches on the
 * name to a single call and compares. namesItsFile works in a temporary directory, can create a
 * file or directory there first, and asks about the same path in forward-slash and in native form.
 */
#include "TestMain.h"

#include "Paths.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

// The study's path rules, on their own: no widget, and no file system but
// for the files namesItsFile looks for.
class TestPaths : public QObject
{
    Q_OBJECT
private slots:
    void rules_data();
    void rules();
    void namesItsFile_data();
    void namesItsFile();
};

void TestPaths::rules_data()
{
    QTest::addColumn<QString>("rule");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("base");     // the study or current directory, where the rule takes one
    QTest::addColumn<QString>("expected"); // "true" or "false" for a test

    // The study directory of an export path (the export-path row's directory).
    QTest::newRow("directory: empty") << "directoryOf" << "" << "" << "";
    // A bare name has no directory part, and gives an empty result rather than ".".
    QTest::newRow("directory: bare name") << "directoryOf" << "study.export" << "" << "";
    QTest::newRow("directory: drive path")
        << "directoryOf" << "C:/studies/beam/study.export" << "" << "C:/studies/beam";
    // Right under a drive the result is "C:" with no slash, while right under "/" it is empty.
    QTest::newRow("directory: right under a drive") << "directoryOf" << "C:/study.export" << "" << "C:";
    QTest::newRow("directory: network share")
        << "directoryOf" << "//server/share/study.export" << "" << "//server/share";
    QTest::newRow("directory: relative") << "directoryOf" << "sub/study.export" << "" << "sub";
    QTest::newRow("directory: absolute")
        << "directoryOf" << "/home/user/My Studies/study.export" << "" << "/home/user/My Studies";
    QTest::newRow("directory: name without suffix")
        << "directoryOf" << "/home/user/notes" << "" << "/home/user";
    QTest::newRow("directory: right under the root") << "directoryOf" << "/study.export" << "" << "";
    // Only the last separator is dropped, so "/a//study.export" keeps "/a/".
    QTest::newRow("directory: doubled separator kept") << "directoryOf" << "/a//study.export" << "" << "/a/";
    // A trailing separator is dropped as if it followed an empty name.
    QTest::newRow("directory: trailing separator") << "directoryOf" << "/a/b/" << "" << "/a/b";

    // The versions directory: the program directory's parent, in native separators.
    QTest::newRow("versions: folder")
        << "versionsDirectory" << "C:/Code_Aster/launcher" << "" << "C:/Code_Aster";
    QTest::newRow("versions: deeper folder")
        << "versionsDirectory" << "C:/Solvers/aster/bin" << "" << "C:/Solvers/aster";
    // "D:/" and "D:/launcher" both give "D:", and "/opt" gives an empty result, just as
    // directoryOf does right under the root.
    QTest::newRow("versions: drive root") << "versionsDirectory" << "D:/" << "" << "D:";
    QTest::newRow("versions: folder in a drive root") << "versionsDirectory" << "D:/launcher" << "" << "D:";
    QTest::newRow("versions: share")
        << "versionsDirectory" << "//server/share/launcher" << "" << "//server/share";
    QTest::newRow("versions: unix folder")
        << "versionsDirectory" << "/opt/aster/launcher" << "" << "/opt/aster";
    QTest::newRow("versions: unix root folder") << "versionsDirectory" << "/opt" << "" << "";
    QTest::newRow("versions: non-ASCII")
        << "versionsDirectory" << QString::fromUtf8("C:/Études/Åster/launcher") << ""
        << QString::fromUtf8("C:/Études/Åster");

    // Which names an export file may have.
    QTest::newRow("export name: dot export") << "isExportName" << "/s/beam.export" << "" << "true";
    // The check is case-sensitive and only asks that the name end in "export": no dot is needed,
    // and nothing may follow, not even a blank.
    QTest::newRow("export name: no dot before it") << "isExportName" << "beamexport" << "" << "true";
    QTest::newRow("export name: the ending alone") << "isExportName" << "export" << "" << "true";
    QTest::newRow("export name: capital letter") << "isExportName" << "beam.Export" << "" << "false";
    QTest::newRow("export name: upper case") << "isExportName" << "beam.EXPORT" << "" << "false";
    QTest::newRow("export name: other ending") << "isExportName" << "notes.txt" << "" << "false";
    QTest::newRow("export name: more after it") << "isExportName" << "beam.export.txt" << "" << "false";
    QTest::newRow("export name: trailing blank") << "isExportName" << "beam.export " << "" << "false";
    QTest::newRow("export name: empty") << "isExportName" << "" << "" << "false";

    // The study named on the command line, against the current directory
    // (under the system's root, which is a drive on Windows).
    const QString root = QDir::rootPath();
    // A relative name is joined to the base with '/', and ".." is kept as written; an absolute
    // name is returned unchanged.
    QTest::newRow("command line: relative name")
        << "commandLineStudyPath" << "beam.export" << root + "work" << root + "work/beam.export";
    QTest::newRow("command line: relative in a subdirectory")
        << "commandLineStudyPath" << "sub/beam.export" << root + "work" << root + "work/sub/beam.export";
    QTest::newRow("command line: parent left as written")
        << "commandLineStudyPath" << "../beam.export" << root + "work/x" << root + "work/x/../beam.export";
    QTest::newRow("command line: blanks and accents")
        << "commandLineStudyPath" << QString::fromUtf8("mes études/a b.export") << root + "home/u"
        << root + QString::fromUtf8("home/u/mes études/a b.export");
    QTest::newRow("command line: at the root")
        << "commandLineStudyPath" << "beam.export" << root << root + "beam.export";
    QTest::newRow("command line: absolute")
        << "commandLineStudyPath" << root + "studies/beam.export" << root + "work"
        << root + "studies/beam.export";
#ifdef Q_OS_WIN
    QTest::newRow("command line: other drive")
        << "commandLineStudyPath" << "D:/studies/beam.export" << "C:/work" << "D:/studies/beam.export";
    // Backslashes in a relative name stay as written after the join.
    QTest::newRow("command line: backslashes")
        << "commandLineStudyPath" << "sub\\beam.export" << "C:/work" << "C:/work/sub\\beam.export";
#endif

    // "Select file": the name entered for a chosen file.
    QTest::newRow("select file: in the study directory")
        << "nameInStudy" << "/work/study/mesh.med" << "/work/study" << "mesh.med";
    QTest::newRow("select file: under a drive")
        << "nameInStudy" << "C:/work/study/mesh.med" << "C:/work/study" << "mesh.med";
    // Only a file directly in the study directory is shortened to its bare name; every other case
    // gives back the full path unchanged.
    QTest::newRow("select file: in a subdirectory")
        << "nameInStudy" << "/work/study/sub/mesh.med" << "/work/study" << "/work/study/sub/mesh.med";
    QTest::newRow("select file: elsewhere")
        << "nameInStudy" << "/work/other/mesh.med" << "/work/study" << "/work/other/mesh.med";
    // A directory whose name only begins like the study's is not inside it.
    QTest::newRow("select file: directory name only begins alike")
        << "nameInStudy" << "/work/study2/mesh.med" << "/work/study" << "/work/study2/mesh.med";
    QTest::newRow("select file: in the study's parent")
        << "nameInStudy" << "/work/mesh.med" << "/work/study" << "/work/mesh.med";
    // Directory names are compared case-sensitively, so "Study" does not match "study" on any
    // platform.
    QTest::newRow("select file: directory differs in case")
        << "nameInStudy" << "/work/study/mesh.med" << "/work/Study" << "/work/study/mesh.med";
    QTest::newRow("select file: no study directory")
        << "nameInStudy" << "/work/study/mesh.med" << "" << "/work/study/mesh.med";

    // "Open/Edit": the file a name leads to; empty when it leads nowhere.
    QTest::newRow("open file: relative")
        << "fileInStudy" << "mesh.med" << "/work/study" << "/work/study/mesh.med";
    QTest::newRow("open file: relative in a subdirectory")
        << "fileInStudy" << "sub/data.dat" << "/work/study" << "/work/study/sub/data.dat";
    // A name written with native separators comes back with forward slashes.
    QTest::newRow("open file: shown with native separators")
        << "fileInStudy" << QDir::toNativeSeparators("sub/data.dat") << "/work/study"
        << "/work/study/sub/data.dat";
    QTest::newRow("open file: parent left as written")
        << "fileInStudy" << "../x.med" << "/work/study" << "/work/study/../x.med";
    QTest::newRow("open file: absolute")
        << "fileInStudy" << "/other/x.med" << "/work/study" << "/other/x.med";
    QTest::newRow("open file: absolute without study directory")
        << "fileInStudy" << "/other/x.med" << "" << "/other/x.med";
    // Taken from the current directory, it would open whatever lies where the program started.
    QTest::newRow("open file: relative without study directory") << "fileInStudy" << "mesh.med" << "" << "";
    QTest::newRow("open file: empty name") << "fileInStudy" << "" << "/work/study" << "";
#ifdef Q_OS_WIN
    // On Windows a drive path counts as absolute even when the base is on another drive, and it
    // comes back with forward slashes.
    QTest::newRow("open file: drive path")
        << "fileInStudy" << "D:\\other\\x.med" << "C:/work/study" << "D:/other/x.med";
#endif
}

void TestPaths::rules()
{
    QFETCH(QString, rule);
    QFETCH(QString, path);
    QFETCH(QString, base);
    QFETCH(QString, expected);

    if (rule == "directoryOf") {
        QCOMPARE(paths::directoryOf(path), expected);
    } else if (rule == "versionsDirectory") {
        // versionsDirectory returns a std::string in native separators, so the expected path is
        // converted before it is compared.
        QCOMPARE(QString::fromStdString(paths::versionsDirectory(path)), QDir::toNativeSeparators(expected));
    } else if (rule == "isExportName") {
        QCOMPARE(paths::isExportName(path), expected == "true");
    } else if (rule == "commandLineStudyPath") {
        QCOMPARE(paths::commandLineStudyPath(path, base), expected);
    } else if (rule == "nameInStudy") {
        QCOMPARE(paths::nameInStudy(path, base), expected);
    } else if (rule == "fileInStudy") {
        QCOMPARE(paths::fileInStudy(path, base), expected);
    } else {
        // An unknown rule name fails the row instead of passing it without a check.
        QFAIL(qPrintable("no such rule: " + rule));
    }
}


void TestPaths::namesItsFile_data()
{
    QTest::addColumn<QString>("made");     // what exists in the directory beforehand, if anything
    QTest::addColumn<QString>("relative"); // the path asked about, in the directory
    QTest::addColumn<bool>("expected");

    // U+FFFD, the replacement character.
    const QString replaced(QChar::ReplacementCharacter);
    QTest::newRow("plain name") << "" << "study.export" << true;
    QTest::newRow("non-ASCII name") << "" << QString::fromUtf8("\xC3\xA9tude-\xCE\xBB.export") << true;
    // What Qt makes of a Latin-1 name: it names no file, and must make none.
    QTest::newRow("replaced byte, nothing there") << "" << replaced + "tude.export" << false;
    QTest::newRow("replaced byte in a directory") << "" << replaced + "tudes/beam.export" << false;
    // A name that truly holds U+FFFD names its own file.
    QTest::newRow("U+FFFD name that exists") << replaced + "tude.export" << replaced + "tude.export" << true;
    // A new file counts too when its directory, named with U+FFFD, already exists.
    QTest::newRow("new file in a U+FFFD directory that exists")
        << replaced + "tudes/" << replaced + "tudes/beam.export" << true;
    // A high surrogate with no low surrogate after it names no file.
    QTest::newRow("lone surrogate") << "" << QString(QChar(0xD800)) + "tude.export" << false;
}

void TestPaths::namesItsFile()
{
    QFETCH(QString, made);
    QFETCH(QString, relative);
    QFETCH(bool, expected);
    // QTemporaryDir removes itself when it goes out of scope, so no row sees another row's files.
    QTemporaryDir dir;
    // A trailing '/' in made means a directory and any other text an empty file; an empty made
    // creates nothing.
    if (made.endsWith('/')) {
        QVERIFY(QDir(dir.path()).mkpath(made));
    } else if (!made.isEmpty()) {
        QFile file(dir.filePath(made));
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    QCOMPARE(paths::namesItsFile(dir.filePath(relative)), expected);
    // The answer must be the same whichever separators the path uses.
    QCOMPARE(paths::namesItsFile(QDir::toNativeSeparators(dir.filePath(relative))), expected);
}

TARVIK_TEST_MAIN(TestPaths)
#include "tst_paths.moc"
