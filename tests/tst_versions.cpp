#include "TestMain.h"

#include "AsterVersions.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <filesystem>

namespace {

std::string utf8(const QString &text)
{
    return text.toUtf8().toStdString();
}

// The run script of a version entry, built from the scan directory text.
std::string runScript(const std::string &directory, const std::string &name)
{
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
    void listingOrderAndParallelLists();
    void unreadableDirectoryGivesNoVersions();
};

void TestVersions::names_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("plainFile");
    QTest::addColumn<bool>("accepted");

    const struct {
        const char *name;
        bool accepted;
    } rows[] = {{"15.4", true},  {"14.6", true},      {"16", true},      {"15.", true},
                {".5", true},    {"015", true},       {"+2", true},      {"-1", true},
                {"1e3", true},   {" 15", true},       {"15.4.0", false}, {"15 ", false},
                {"15,4", false}, {"15.4_mpi", false}, {"ver15", false},  {"stable", false},
                {"bin", false},  {"1e", false},       {"1e+", false},    {"1e39", false},
                {"0x10", false}, {"inf", false},      {"nan", false}};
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
    if (name.endsWith('.'))
        QSKIP("Windows drops the trailing dot of a file name");
#endif
    QTemporaryDir dir;
    const QString entry = dir.filePath(name);
    if (plainFile) {
        QFile file(entry);
        QVERIFY(file.open(QIODevice::WriteOnly));
    } else {
        QVERIFY(QDir().mkdir(entry));
    }

    const std::string directory = utf8(QDir::toNativeSeparators(dir.path()));
    const AsterVersions versions(directory);
    const std::deque<std::string> expectedNames =
        accepted ? std::deque<std::string>{utf8(name)} : std::deque<std::string>{};
    const std::deque<std::string> expectedScripts =
        accepted ? std::deque<std::string>{runScript(directory, utf8(name))}
                 : std::deque<std::string>{};
    QCOMPARE(list(versions.getNames()), list(expectedNames));
    QCOMPARE(list(versions.getRunScripts()), list(expectedScripts));
}

void TestVersions::listingOrderAndParallelLists()
{
    // A scan directory outside ASCII: its text reaches the run scripts unchanged.
    QTemporaryDir root;
    QVERIFY(QDir(root.path()).mkdir("Code_Åster"));
    const QString scanned = root.filePath("Code_Åster");
    const QStringList entries = {"15.4", "stable", "14.6", "15.40", "launcher", "16.0"};
    for (const QString &entry : entries)
        QVERIFY(QDir(scanned).mkdir(entry));

    // The listing order is the file system's; take it from the listing itself.
    const std::string directory = utf8(QDir::toNativeSeparators(scanned));
    std::deque<std::string> expectedNames;
    std::deque<std::string> expectedScripts;
    for (const auto &item :
         std::filesystem::directory_iterator(std::filesystem::u8path(directory))) {
        const std::string name = item.path().filename().u8string();
        if (name != "stable" && name != "launcher") {
            expectedNames.push_back(name);
            expectedScripts.push_back(runScript(directory, name));
        }
    }
    QCOMPARE(expectedNames.size(), std::size_t(4));

    const AsterVersions versions(directory);
    QCOMPARE(list(versions.getNames()), list(expectedNames));
    QCOMPARE(list(versions.getRunScripts()), list(expectedScripts));

    const AsterVersions copy = versions;
    QCOMPARE(list(copy.getNames()), list(expectedNames));
}

void TestVersions::unreadableDirectoryGivesNoVersions()
{
    QTemporaryDir dir;
    QFile file(dir.filePath("15.4"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();

    for (const QString &path : {dir.filePath("absent"), dir.filePath("15.4"), QString()}) {
        const AsterVersions versions(utf8(QDir::toNativeSeparators(path)));
        QVERIFY2(versions.getNames().empty(), qPrintable(path));
        QVERIFY(versions.getRunScripts().empty());
    }

    QTemporaryDir empty;
    QVERIFY(AsterVersions(utf8(empty.path())).getNames().empty());
}

TARVIK_TEST_MAIN(TestVersions)
#include "tst_versions.moc"
