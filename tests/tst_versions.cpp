/*
 * Tests AsterVersions, which is built from a directory path given as UTF-8 text and exposes
 * getNames and getRunScripts as two deques of strings. The data-driven names test creates one
 * entry per row in a temporary directory and checks whether that name is listed, along with its
 * run script. The run script is built as directory, name, "bin" and "run_aster.bat", joined with
 * the native separator. nameOrderAndParallelLists checks the listing order, that the two lists
 * match index for index, and that a copy keeps the names. unreadableDirectoryGivesNoVersions
 * checks that a missing path, a plain file, an empty path and an empty directory each give empty
 * lists.
 */
#include "TestMain.h"

#include "AsterVersions.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <filesystem>

namespace {

// Converts to the UTF-8 bytes in a std::string, the form the AsterVersions constructor and its
// lists use, so non-ASCII names compare byte for byte.
std::string utf8(const QString &text)
{
    return text.toUtf8().toStdString();
}

// The run script of a version entry, built from the scan directory text.
std::string runScript(const std::string &directory, const std::string &name)
{
    // preferred_separator is a wchar_t on Windows, hence the cast to char. For example, directory
    // "C:\t\x" with name "15.4" gives "C:\t\x\15.4\bin\run_aster.bat".
    const std::string separator(1, static_cast<char>(std::filesystem::path::preferred_separator));
    return directory + separator + name + separator + "bin" + separator + "run_aster.bat";
}

// Lists compared as QStringList, so that a failure shows both sides.
QStringList list(const std::deque<std::string> &texts)
{
    QStringList result;
    for (const std::string &text : texts)
        result << QString::fromStdString(text);
    return result;
}

} // namespace

class TestVersions : public QObject
{
    Q_OBJECT
private slots:
    void names_data();
    void names();
    void nameOrderAndParallelLists();
    void unreadableDirectoryGivesNoVersions();
};

void TestVersions::names_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("plainFile");
    QTest::addColumn<bool>("accepted");

    // Accepted rows include a sign, a leading blank, a lone leading or trailing point and an
    // exponent. Rejected rows include a trailing blank, a second point, a comma, letters, hex,
    // inf, nan, an incomplete exponent and 1e39.
    const struct {
        const char *name;
        bool accepted;
    } rows[] = {{"15.4", true},  {"14.6", true},      {"16", true},      {"15.", true},
                {".5", true},    {"015", true},       {"+2", true},      {"-1", true},
                {"1e3", true},   {" 15", true},       {"15.4.0", false}, {"15 ", false},
                {"15,4", false}, {"15.4_mpi", false}, {"ver15", false},  {"stable", false},
                {"bin", false},  {"1e", false},       {"1e+", false},    {"1e39", false},
                {"0x10", false}, {"inf", false},      {"nan", false}};
    // Every table row is created as a directory. The single plain-file row below shows that a file
    // entry with an accepted name is listed as well.
    for (const auto &row : rows)
        QTest::newRow(qPrintable(QString("directory '%1'").arg(row.name)))
            << row.name << false << row.accepted;
    QTest::newRow("plain file '16'") << "16" << true << true;
}

void TestVersions::names()
{
    QFETCH(QString, name);
    QFETCH(bool, plainFile);
    QFETCH(bool, accepted);

#ifdef Q_OS_WIN
    // Only the "15." row ends in a dot. On Windows the entry would be created as "15", so the
    // listed name could not equal the row's name.
    if (name.endsWith('.'))
        QSKIP("Windows drops the trailing dot of a file name");
#endif
    // The temporary directory and its entry are removed when dir goes out of scope, so each row
    // scans a directory holding exactly one entry.
    QTemporaryDir dir;
    const QString entry = dir.filePath(name);
    if (plainFile) {
        QFile file(entry);
        QVERIFY(file.open(QIODevice::WriteOnly));
    } else {
        QVERIFY(QDir().mkdir(entry));
    }

    // The path is passed in native separators, and the same text is used to build the expected
    // scripts, so the run-script prefix must match it exactly.
    const std::string directory = utf8(QDir::toNativeSeparators(dir.path()));
    const AsterVersions versions(directory);
    // Each row expects either one name and its script or two empty lists, keeping the two lists
    // the same length.
    const std::deque<std::string> expectedNames =
        accepted ? std::deque<std::string>{utf8(name)} : std::deque<std::string>{};
    const std::deque<std::string> expectedScripts =
        accepted ? std::deque<std::string>{runScript(directory, utf8(name))}
                 : std::deque<std::string>{};
    QCOMPARE(list(versions.getNames()), list(expectedNames));
    QCOMPARE(list(versions.getRunScripts()), list(expectedScripts));
}

void TestVersions::nameOrderAndParallelLists()
{
    // Upper-cased, code unit by code unit, as Windows lists names: the blank,
    // the signs and the point come before the digits, a shorter name before a
    // longer one that begins with it, 16.10 before 16.4, and 1e2 before 1E3.
    const QStringList inNameOrder = {" 15",   "+2",   "-1",   ".5",   "14.6", "15",  "15.4",
                                     "15.40", "16.10", "16.4", "16.5", "16.6", "1e2", "1E3"};
    // Made in both orders, so that no file system lists both in name order.
    QStringList reversed = inNameOrder;
    std::reverse(reversed.begin(), reversed.end());
    // Two passes, each with a fresh temporary root. A listing that merely followed creation order
    // would fail one of them.
    for (const QStringList &creation : {inNameOrder, reversed}) {
        // A scan directory outside ASCII: its text reaches the run scripts unchanged.
        QTemporaryDir root;
        QVERIFY(QDir(root.path()).mkdir("Code_Åster"));
        const QString scanned = root.filePath("Code_Åster");
        // "stable" and "launcher" are always created, but must never appear among the names.
        for (const QString &entry : creation + QStringList{"stable", "launcher"})
            QVERIFY(QDir(scanned).mkdir(entry));

        const std::string directory = utf8(QDir::toNativeSeparators(scanned));
        std::deque<std::string> expectedScripts;
        // The expected scripts follow name order, not creation order, so the script at index i
        // belongs to the name at index i.
        for (const QString &name : inNameOrder)
            expectedScripts.push_back(runScript(directory, utf8(name)));

        const AsterVersions versions(directory);
        QCOMPARE(list(versions.getNames()), inNameOrder);
        QCOMPARE(list(versions.getRunScripts()), list(expectedScripts));

        // Copy construction must keep the names. The copy's scripts are not checked here.
        const AsterVersions copy = versions;
        QCOMPARE(list(copy.getNames()), inNameOrder);
    }
}

void TestVersions::unreadableDirectoryGivesNoVersions()
{
    QTemporaryDir dir;
    // A plain file called "15.4" makes the second path below a file rather than a directory. It is
    // closed so that it exists on disk before the scan.
    QFile file(dir.filePath("15.4"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();

    // The three paths are a missing entry, a file, and an empty QString, which gives an empty
    // std::string after toNativeSeparators and utf8.
    for (const QString &path : {dir.filePath("absent"), dir.filePath("15.4"), QString()}) {
        const AsterVersions versions(utf8(QDir::toNativeSeparators(path)));
        // QVERIFY2 prints the failing path, which tells apart the three cases of the loop.
        QVERIFY2(versions.getNames().empty(), qPrintable(path));
        QVERIFY(versions.getRunScripts().empty());
    }

    // An existing directory with no entries must also give no names. Here the path is passed
    // without converting its separators.
    QTemporaryDir empty;
    QVERIFY(AsterVersions(utf8(empty.path())).getNames().empty());
}

TARVIK_TEST_MAIN(TestVersions)
#include "tst_versions.moc"
