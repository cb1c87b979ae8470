/*
 * Checks how ExportFile reads and writes study files: what each line shape reads as, which read
 * state a file gives, and how a save puts the new text on disk. Reading is checked through
 * writtenBack, which rebuilds a study from what was read and writes it again, so every expected
 * text is the writer's own form. Most cases write bytes into a QTemporaryDir and then compare
 * bytes, directory listings and file metadata. Saves that need another user, a traced or refused
 * system call, or a full disk run save_study_helper under setpriv or strace, or use FullDisk, and
 * skip where the tool or the right is missing. Reads and saves that could block on a FIFO run on a
 * std::async thread watched by a polling loop.
 */
#include "TestMain.h"

#include "AsterTables.h"
#include "ExportFile.h"
#include "FullDisk.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <chrono>
#include <climits>
#include <future>
#include <memory>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif
#ifdef Q_OS_LINUX
#include <sys/xattr.h>
#endif

// Registers ReadState with Qt's meta-type system so that QTest can hold it in a data column;
// readState_data's addColumn<ExportFile::ReadState> needs this.
Q_DECLARE_METATYPE(ExportFile::ReadState)

namespace {

#ifdef Q_OS_WIN
// Windows line end. Expected texts are written with "\n" and go through native(), so one
// expectation serves both platforms.
const QByteArray nativeEnd = "\r\n";
#else
const QByteArray nativeEnd = "\n";
#endif

// The expected file text, written with "\n", in the platform's line ends.
QByteArray native(QByteArray text)
{
    // The argument is taken by value, so replace edits the copy and returns it. For example, "P
    // a\nF b\n" becomes "P a\r\nF b\r\n" on Windows and stays as it is elsewhere.
    return text.replace("\n", nativeEnd);
}

// ExportFile takes std::string paths. Passing them as UTF-8 lets non-ASCII paths, such as the
// "études ü" directory below, reach it unchanged.
std::string utf8(const QString &path)
{
    return path.toUtf8().toStdString();
}

// Opening WriteOnly truncates the file. The result is true only when the open succeeds and every
// byte is written, so a short write counts as a failure.
bool writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// A failed read gives a marker that no expected content equals, including the empty one, so a
// missing file cannot pass as an empty study.
QByteArray readBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

// Reads the export file at the path and returns what writing it back gives.
QByteArray writtenBack(const QString &path, const QString &outputPath)
{
    // The copy is built only from the parsed entries, so the output shows exactly what the reader
    // kept and drops every ignored or unknown line.
    ExportFile read(utf8(path));
    ExportFile copy(read.getFiles(), read.getParameters());
    // Returning a marker instead of empty bytes makes a failed write show up clearly in the
    // QCOMPARE message.
    if (!copy.write(utf8(outputPath)))
        return "<write failed>";
    return readBytes(outputPath);
}

// Argument order follows AsterFile's constructor: type, name, flags, unit. The callers below rely
// on this order.
std::shared_ptr<AsterFile> file(const std::string &type, const std::string &name,
                                const std::string &flags, int unit)
{
    return std::make_shared<AsterFile>(type, name, flags, unit);
}

std::shared_ptr<AsterParameter> parameter(const std::string &name, const std::string &value)
{
    return std::make_shared<AsterParameter>(name, value);
}

QStringList listing(const QString &directory)
{
    // Hidden and System entries are included so that a leftover dot-named temporary or a special
    // file shows up when a test asserts that nothing was left behind.
    return QDir(directory).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
}

// What save_study_helper writes.
const QByteArray helperStudy = "P version 15.4\nF comm new.comm D 1\n";

#ifdef Q_OS_LINUX
// Every extended attribute of the file, by name.
QMap<QByteArray, QByteArray> attributes(const QString &path)
{
    // Holds attribute name to value. The map stays empty when the file has no attributes or the
    // list cannot be read.
    QMap<QByteArray, QByteArray> found;
    const QByteArray file = QFile::encodeName(path);
    // A first call with no buffer asks only for the size of the name list. The second call at 497
    // fills the buffer.
    QByteArray names(int(listxattr(file.constData(), nullptr, 0)), '\0');
    if (names.isEmpty() || listxattr(file.constData(), names.data(), std::size_t(names.size())) < 0)
        return found;
    // The kernel returns the names NUL-separated with a trailing NUL, so the split ends with an
    // empty piece, which is skipped.
    for (const QByteArray &name : names.split('\0')) {
        if (name.isEmpty())
            continue;
        // Same two-call pattern for each value: ask for its size, then read it into a buffer of
        // that size.
        QByteArray value(int(getxattr(file.constData(), name.constData(), nullptr, 0)), '\0');
        getxattr(file.constData(), name.constData(), value.data(), std::size_t(value.size()));
        found.insert(name, value);
    }
    return found;
}
#endif

} // namespace

// Each private slot is a QtTest test function, and a slot ending in _data supplies the rows for
// the slot of the same name.
class TestExportFile : public QObject
{
    Q_OBJECT
private slots:
    void writesExactBytes();
    void lines_data();
    void lines();
    void roundTripsEveryWrittenShape();
    void studies_data();
    void studies();
    void solverSuiteReadsAsBefore_data();
    void solverSuiteReadsAsBefore();
    void missingFileReadsEmpty();
    void replacesExistingFile();
    void writesThroughLink_data();
    void writesThroughLink();
    void failedWriteKeepsOldFile_data();
    void failedWriteKeepsOldFile();
    void textThatCannotStandInALineIsRefused_data();
    void textThatCannotStandInALineIsRefused();
    void readState_data();
    void readState();
    void hardLinkedStudyKeepsItsNames();
    void longNameIsWrittenInPlace_data();
    void longNameIsWrittenInPlace();
    void savesOnlyWhatThisUserMayWrite_data();
    void savesOnlyWhatThisUserMayWrite();
    void contentReachesDiskBeforeReplacing_data();
    void contentReachesDiskBeforeReplacing();
    void savingKeepsExtendedAttributes_data();
    void savingKeepsExtendedAttributes();
    void inheritedAclThatCannotBeTakenIsWrittenInPlace();
    void fullDiskLeavesNoNewFile_data();
    void fullDiskLeavesNoNewFile();
    void fifoIsRefusedWithoutWaiting_data();
    void fifoIsRefusedWithoutWaiting();
};

// Pins down the writer's exact bytes: parameters first, in the order given, then files in their
// order, with four fields and single blanks.
void TestExportFile::writesExactBytes()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("study.export");
    // The entries cover both flag orders, empty flags, a directory type (repe) and a negative
    // unit.
    const ExportFile study({file("comm", "a.comm", "CD", 1), file("mail", "b.mail", "", 20),
                            file("repe", "out", "R", 0), file("libr", "c.txt", "D", -3)},
                           {parameter("memjeveux", "128"), parameter("args", ""),
                            parameter("testlist", "verif"), parameter("version", "15.4")});
    QVERIFY(study.write(utf8(path)));
    // Here memjeveux 128 is written as memory_limit 1024, args becomes an A line even when its
    // value is empty, and testlist is dropped. Flags CD are written as DC, empty flags leave two
    // adjacent blanks, and repe takes the R kind.
    QCOMPARE(readBytes(path), native("P memory_limit 1024\n"
                                     "A args \n"
                                     "P version 15.4\n"
                                     "F comm a.comm DC 1\n"
                                     "F mail b.mail  20\n"
                                     "R repe out R 0\n"
                                     "F libr c.txt D -3\n"));
}

void TestExportFile::lines_data()
{
    QTest::addColumn<QByteArray>("line");
    // Rows with an empty written value expect the line to be ignored entirely, so nothing is
    // written back.
    QTest::addColumn<QByteArray>("written"); // what the entry read from the line writes back

    // Old parameter names are renamed on reading: tpmax comes back as time_limit.
    QTest::newRow("tpmax") << QByteArray("P tpmax 3600") << QByteArray("P time_limit 3600\n");
    QTest::newRow("memjeveux under A")
        << QByteArray("A memjeveux 128") << QByteArray("P memory_limit 1024\n");
    // Value words are rejoined with single blanks, so the double blank between -a and -b
    // collapses.
    QTest::newRow("value words joined")
        << QByteArray("P args -a  -b") << QByteArray("A args -a -b\n");
    QTest::newRow("flags reordered")
        << QByteArray("F comm study.comm CD 1") << QByteArray("F comm study.comm DC 1\n");
    // The kind letter of a file line is not kept. It is recomputed from the type, so comm always
    // gets F and repe gets R.
    QTest::newRow("R kind of a file type")
        << QByteArray("R comm study.comm D 1") << QByteArray("F comm study.comm D 1\n");
    QTest::newRow("F kind of a directory type")
        << QByteArray("F repe results R 0") << QByteArray("R repe results R 0\n");
    // A type the reader does not know becomes libr, with name, flags and unit kept.
    QTest::newRow("unknown type") << QByteArray("F foo data.txt D 38")
                                  << QByteArray("F libr data.txt D 38\n");

    // The kind is the line's first word, after any white space.
    QTest::newRow("indented file line")
        << QByteArray("  F comm a.comm D 1") << QByteArray("F comm a.comm D 1\n");
    QTest::newRow("tab before a parameter") << QByteArray("\tP version 15.4") << QByteArray("P version 15.4\n");
    QTest::newRow("indented A, CR LF") << QByteArray(" \t A args -a\r\n") << QByteArray("A args -a\n");
    // The kind must be a whole upper-case first word. "Fichier", "Pversion" and a lower-case "f"
    // are all ignored.
    QTest::newRow("prose beginning with F") << QByteArray("Fichier de test") << QByteArray();
    QTest::newRow("indented prose") << QByteArray("   Parameters of the run") << QByteArray();
    QTest::newRow("kind joined to the name") << QByteArray("Pversion 15.4") << QByteArray();
    QTest::newRow("lower-case kind") << QByteArray("f comm a.comm D 1") << QByteArray();

    // A parameter with no value still counts and writes its trailing blank. A bare "P" has no name
    // and is dropped.
    QTest::newRow("parameter without value") << QByteArray("P args") << QByteArray("A args \n");
    QTest::newRow("parameter without name") << QByteArray("P") << QByteArray();
    // Parameters with an unknown name, a memjeveux that is no number, and one outside the double
    // range (1e400) are each dropped.
    QTest::newRow("unknown parameter") << QByteArray("P mpi_nbnoeud 1") << QByteArray();
    QTest::newRow("memjeveux without number") << QByteArray("P memjeveux lots") << QByteArray();
    QTest::newRow("memjeveux out of range") << QByteArray("P memjeveux 1e400") << QByteArray();

    // With no flags, the two blanks mark an empty flags field, and the path may hold blanks of its
    // own.
    QTest::newRow("no flags") << QByteArray("F comm study.comm  1")
                              << QByteArray("F comm study.comm  1\n");
    QTest::newRow("blanks in path")
        << QByteArray("F comm my study v2.comm D 1") << QByteArray("F comm my study v2.comm D 1\n");
    QTest::newRow("blanks in path, no flags")
        << QByteArray("F comm my study.comm  1") << QByteArray("F comm my study.comm  1\n");
    QTest::newRow("empty path with flags")
        << QByteArray("F comm  D 1") << QByteArray("F comm  D 1\n");
    QTest::newRow("empty path, no flags") << QByteArray("F comm   1") << QByteArray("F comm   1\n");
    // Missing fields default to an empty name, empty flags and unit 0. A bare "F" also gets the
    // libr type, as an unknown type does.
    QTest::newRow("type only") << QByteArray("F comm") << QByteArray("F comm   0\n");
    QTest::newRow("kind only") << QByteArray("F") << QByteArray("F libr   0\n");
    // Every white-space byte, including tab, vertical tab and form feed, separates words. Leading
    // and trailing blanks are dropped.
    QTest::newRow("tabs and trailing blanks")
        << QByteArray("F\tcomm\t a.comm \tD\t 1 \t") << QByteArray("F comm a.comm D 1\n");
    QTest::newRow("vertical tab and form feed")
        << QByteArray("F\vcomm\fa.comm\v\fD\f1\v") << QByteArray("F comm a.comm D 1\n");

    // Hand-written lines without unit, or without flags and unit.
    QTest::newRow("no flags, no unit")
        << QByteArray("F comm study.comm") << QByteArray("F comm study.comm  0\n");
    QTest::newRow("flags, no unit")
        << QByteArray("F mess case.mess R") << QByteArray("F mess case.mess R 0\n");
    QTest::newRow("blanks in path, flags, no unit")
        << QByteArray("F comm my study.comm DC") << QByteArray("F comm my study.comm DC 0\n");
    QTest::newRow("blanks in path, flags and unit")
        << QByteArray("F comm my study.comm D 1") << QByteArray("F comm my study.comm D 1\n");
    // A sign is accepted on the unit: +4 reads as 4. With no flags word, the flags are written
    // empty.
    QTest::newRow("signed unit") << QByteArray("F comm a.comm +4") << QByteArray("F comm a.comm  4\n");
    // What stays ambiguous: lower-case flags belong to the path, and a path
    // that is only a number, on a line without a unit, is read as the unit.
    QTest::newRow("lower-case flags")
        << QByteArray("F comm a.comm d 1") << QByteArray("F comm a.comm d  1\n");
    // "12" alone is taken as the unit and not as the path, giving an empty path and unit 12.
    QTest::newRow("number alone") << QByteArray("F comm 12") << QByteArray("F comm   12\n");

    // The byte-order mark that editors put at the start of a UTF-8 file.
    QTest::newRow("byte-order mark, parameter")
        << QByteArray("\xEF\xBB\xBFP version 15.4\r\nF comm a.comm D 1\r\n")
        << QByteArray("P version 15.4\nF comm a.comm D 1\n");
    // The byte-order mark is skipped before the first word is looked at, so the line still reads
    // as a file line.
    QTest::newRow("byte-order mark, file line")
        << QByteArray("\xEF\xBB\xBF" "F comm a.comm D 1") << QByteArray("F comm a.comm D 1\n");

    // A CR before the LF is dropped with the line end. It ends up neither in the unit nor in the
    // value.
    QTest::newRow("CR LF file line")
        << QByteArray("F comm a.comm D 1\r\n") << QByteArray("F comm a.comm D 1\n");
    QTest::newRow("CR LF no flags")
        << QByteArray("F comm a.comm  1\r\n") << QByteArray("F comm a.comm  1\n");
    QTest::newRow("CR LF parameter")
        << QByteArray("P version 15.4\r\n") << QByteArray("P version 15.4\n");
    QTest::newRow("CR LF empty value") << QByteArray("A args \r\n") << QByteArray("A args \n");

    // Only the leading digits count: "12abc" gives 12 and "1.5" gives 1.
    QTest::newRow("unit 12abc") << QByteArray("F comm a.comm D 12abc")
                                << QByteArray("F comm a.comm D 12\n");
    QTest::newRow("unit 1.5") << QByteArray("F comm a.comm D 1.5")
                              << QByteArray("F comm a.comm D 1\n");
    // A last word that is no number is no unit: it belongs to the path.
    QTest::newRow("unit word") << QByteArray("F comm a.comm D x")
                               << QByteArray("F comm a.comm D x  0\n");
    QTest::newRow("unit negative")
        << QByteArray("F comm a.comm D -7") << QByteArray("F comm a.comm D -7\n");
    // Units outside int range are clamped: 99999999999 becomes 2147483647 (INT_MAX) and
    // -99999999999 becomes -2147483648 (INT_MIN).
    QTest::newRow("unit above int")
        << QByteArray("F comm a.comm D 99999999999") << QByteArray("F comm a.comm D 2147483647\n");
    QTest::newRow("unit below int") << QByteArray("F comm a.comm D -99999999999")
                                    << QByteArray("F comm a.comm D -2147483648\n");
}

// Each row is written without a final line end, so every row also checks that a last line without
// a line end is read.
void TestExportFile::lines()
{
    QFETCH(QByteArray, line);
    QFETCH(QByteArray, written);

    QTemporaryDir dir;
    const QString input = dir.filePath("in.export");
    QVERIFY(writeBytes(input, line));
    QCOMPARE(writtenBack(input, dir.filePath("out.export")), native(written));
}

// Writes a study with one entry per shape the writer can produce, reads it back, and requires
// field-for-field equality.
void TestExportFile::roundTripsEveryWrittenShape()
{
    // All eight combinations of D, R and C, in the order the writer puts them.
    const char *const flagSets[] = {"", "D", "R", "C", "DR", "DC", "RC", "DRC"};
    std::deque<std::shared_ptr<AsterFile>> files;
    // The first twelve entries of fileTypeNames, each with its default unit. index % 8 makes types
    // 8 to 11 reuse "", "D", "R" and "C".
    for (int index = 0; index < 12; ++index) {
        const std::string type = fileTypeNames[static_cast<std::size_t>(index)];
        files.push_back(
            file(type, "dir/file." + type, flagSets[index % 8], defaultUnits.at(index)));
    }
    // Backslashes, blanks, non-ASCII, empty names and the extreme units must all survive a write
    // and a read.
    files.push_back(file("comm", "C:\\Mes études\\my study.comm", "", 1));
    files.push_back(file("mail", "/home/user/my mesh.mail", "DC", 20));
    files.push_back(file("comm", "", "D", 1));
    files.push_back(file("comm", "", "", 2));
    files.push_back(file("rmed", "données/Ünïcode.med", "R", -5));
    files.push_back(file("dat", "min.dat", "R", INT_MIN));
    files.push_back(file("dat", "max.dat", "C", INT_MAX));

    // Includes old names (tpmax, memjeveux), which the reader maps back to the same ids, and two
    // args entries that must both come back.
    std::deque<std::shared_ptr<AsterParameter>> parameters = {
        parameter("actions", "make_etude"),
        parameter("version", "15.4"),
        parameter("tpmax", "3600"),
        parameter("memjeveux", "128"),
        parameter("ncpus", "4"),
        parameter("testlist", "verif sequential"),
        parameter("mpi_nbcpu", "2"),
        parameter("args", ""),
        parameter("args", "-a -b --c=1"),
        parameter("mode", "interactif")};

    QTemporaryDir dir;
    // A non-ASCII directory and file name check that the UTF-8 path reaches the file system
    // intact.
    QVERIFY(QDir(dir.path()).mkdir("études ü"));
    const QString path = dir.filePath("études ü/étude.export");
    QVERIFY(ExportFile(files, parameters).write(utf8(path)));
    QVERIFY(QFileInfo::exists(path));

    ExportFile read(utf8(path));
    const auto &readFiles = read.getFiles();
    QCOMPARE(readFiles.size(), files.size());
    for (std::size_t i = 0; i < files.size(); ++i) {
        QCOMPARE(readFiles[i]->getType(), files[i]->getType());
        QCOMPARE(readFiles[i]->getName(), files[i]->getName());
        QCOMPARE(readFiles[i]->getFlags(), files[i]->getFlags());
        QCOMPARE(readFiles[i]->getUnit(), files[i]->getUnit());
    }

    // Index 5 is testlist, which writesExactBytes also shows being dropped by the writer.
    parameters.erase(parameters.begin() + 5); // the unknown name is not written
    const auto &readParameters = read.getParameters();
    QCOMPARE(readParameters.size(), parameters.size());
    for (std::size_t i = 0; i < parameters.size(); ++i) {
        // Parameters are compared by id and value, not by name, because tpmax and memjeveux come
        // back under their new names.
        QCOMPARE(readParameters[i]->getId(), parameters[i]->getId());
        QCOMPARE(readParameters[i]->getValue(), parameters[i]->getValue());
    }
}

// Whole study files kept in the fixtures directory, each paired with the exact text that writing
// it back must give.
void TestExportFile::studies_data()
{
    QTest::addColumn<QString>("fixture");
    QTest::addColumn<QByteArray>("written");

    QTest::newRow("CR LF study without final line end")
        << "crlf-study.export"
        << QByteArray("P actions make_etude\n"
                      "P version 15.4\n"
                      "P time_limit 900\n"
                      "P memory_limit 2048\n"
                      "P ncpus 1\n"
                      "P mpi_nbcpu 1\n"
                      "A args -max_base 1000\n"
                      "P mode interactif\n"
                      "F comm C:\\\xc3\x89tudes\\poutre\\poutre.comm D 1\n"
                      "F mmed C:\\\xc3\x89tudes\\poutre\\maillage poutre.med D 20\n"
                      "F mess C:\\\xc3\x89tudes\\poutre\\poutre.mess R 6\n"
                      "R repe C:\\\xc3\x89tudes\\poutre\\REPE_OUT R 0\n"
                      "F rmed C:\\\xc3\x89tudes\\poutre\\poutre.rmed R 80\n");
    // Files first, a bad memjeveux line in the middle, duplicates and ignored lines.
    QTest::newRow("mixed order with a bad line")
        << "mixed-order-study.export"
        << QByteArray("P memory_limit 2048\n"
                      "P time_limit 3600\n"
                      "P version 15.4\n"
                      "P ncpus 2\n"
                      "P ncpus 4\n"
                      "F comm /home/user/\xc3\xa9tudes/study.comm DC 1\n"
                      "F mail /home/user/\xc3\xa9tudes/mesh.mail  20\n"
                      "R base /home/user/\xc3\xa9tudes/base dir DRC 0\n"
                      "F libr /home/user/\xc3\xa9tudes/data.txt D 38\n"
                      "F libr other.txt D 38\n");
    // A file of nothing but ignored lines writes back as empty bytes.
    QTest::newRow("only ignored lines") << "ignored-lines.export" << QByteArray();
}

void TestExportFile::studies()
{
    QFETCH(QString, fixture);
    QFETCH(QByteArray, written);

    QTemporaryDir dir;
    // TARVIK_FIXTURES_DIR is pasted as a string literal at compile time, so it must expand to one.
    const QString input = QStringLiteral(TARVIK_FIXTURES_DIR "/") + fixture;
    // A missing fixture would otherwise read as an empty study (see missingFileReadsEmpty) and
    // could match an empty expectation.
    QVERIFY(QFileInfo::exists(input));
    QCOMPARE(writtenBack(input, dir.filePath("out.export")), native(written));
}

// Export files shaped as those of the solver's test suite, each beside what
// the reader made of it (written back) before lines were told by their first
// word: those files must read exactly as they did.
void TestExportFile::solverSuiteReadsAsBefore_data()
{
    QTest::addColumn<QString>("input");

    const QDir suite(QStringLiteral(TARVIK_FIXTURES_DIR "/solver-suite"));
    const QStringList names = suite.entryList({"*.export"}, QDir::Files);
    // Requires at least five fixtures, so that an empty or misplaced directory cannot give zero
    // rows and pass without checking anything.
    QVERIFY(names.size() >= 5);
    for (const QString &name : names)
        QTest::newRow(qPrintable(name)) << suite.filePath(name);
}

void TestExportFile::solverSuiteReadsAsBefore()
{
    QFETCH(QString, input);

    QTemporaryDir dir;
    // Each fixture NAME.export sits beside NAME.export.written, which holds the text expected from
    // writing it back.
    const QByteArray before = readBytes(input + ".written");
    QVERIFY(!before.isEmpty());
    QCOMPARE(writtenBack(input, dir.filePath("out.export")), native(before));
}

void TestExportFile::missingFileReadsEmpty()
{
    QTemporaryDir dir;
    // An empty path, an absent file and a directory all read as a study with no files and no
    // parameters, without failing.
    for (const std::string &path :
         {std::string(), utf8(dir.filePath("absent.export")), utf8(dir.path())}) {
        ExportFile read(path);
        QVERIFY(read.getFiles().empty());
        QVERIFY(read.getParameters().empty());
    }
}

void TestExportFile::replacesExistingFile()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("study.export");
    QVERIFY(writeBytes(path, "P version 14.6\nF comm old.comm D 1\n"));
    // Owner read and write plus group read. The save must keep this mode on the replaced file.
    const QFile::Permissions mode = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup;
    QVERIFY(QFile::setPermissions(path, mode));

    // An empty study writes an empty file. It does not delete the file or leave it untouched.
    QVERIFY(ExportFile({}, {}).write(utf8(path)));
    QCOMPARE(QFileInfo(path).size(), qint64(0));
#ifndef Q_OS_WIN
    // Windows files carry no mode beyond read-only, which refuses the write instead.
    QCOMPARE(QFile::permissions(path) & ~(QFile::ReadUser | QFile::WriteUser), mode);
#endif
    // Only the study remains: no temporary file and no backup copy.
    QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
             QStringList{"study.export"});
}

void TestExportFile::writesThroughLink_data()
{
    QTest::addColumn<bool>("exists"); // the file that the link names

    QTest::newRow("to a study") << true;
    QTest::newRow("to a study yet to be made") << false;
}

void TestExportFile::writesThroughLink()
{
#ifdef Q_OS_WIN
    QSKIP("links need extra rights on Windows");
#endif
    QFETCH(bool, exists);
    QTemporaryDir dir;
    const QString real = dir.filePath("real.export");
    const QString link = dir.filePath("link.export");
    if (exists)
        QVERIFY(writeBytes(real, "P version 14.6\n"));
    // QFile::link makes the link even when real.export does not exist yet, which gives the
    // dangling-link row.
    QVERIFY(QFile::link(real, link));

    QVERIFY(ExportFile({}, {parameter("version", "15.4")}).write(utf8(link)));
    // The save writes through the link: the link stays a link, and the file it names gets the
    // text, whether or not it existed.
    QVERIFY(QFileInfo(link).isSymLink());
    QCOMPARE(readBytes(real), native("P version 15.4\n"));
    QCOMPARE(listing(dir.path()), (QStringList{"link.export", "real.export"}));
}

void TestExportFile::failedWriteKeepsOldFile_data()
{
    QTest::addColumn<QString>("target"); // relative to the temporary directory
    QTest::addColumn<QString>("setup");

    QTest::newRow("missing directory") << "absent/study.export"
                                       << "";
    QTest::newRow("target is a directory") << "study.export"
                                           << "directory";
    QTest::newRow("read-only file") << "study.export"
                                    << "read-only";
}

void TestExportFile::failedWriteKeepsOldFile()
{
    QFETCH(QString, target);
    QFETCH(QString, setup);

    QTemporaryDir dir;
    const QString path = dir.filePath(target);
    const QByteArray old = "P version 14.6\nF comm old.comm D 1\n";
    if (setup == "directory") {
        // study.export becomes a directory with an entry inside, so neither replacing it nor
        // writing into it can succeed.
        QVERIFY(QDir(dir.path()).mkpath(target + "/inside"));
    } else if (setup == "read-only") {
#ifdef Q_OS_UNIX
        // Root passes permission checks, so a read-only mode would not make the write fail.
        if (geteuid() == 0)
            QSKIP("root may write a read-only file; savesOnlyWhatThisUserMayWrite covers it as an ordinary user");
#endif
        QVERIFY(writeBytes(path, old));
        QVERIFY(QFile::setPermissions(path, QFile::ReadOwner | QFile::ReadGroup));
    }
    const auto listing = [&dir] {
        return QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    };
    const QStringList before = listing();

    const ExportFile study({file("comm", "new.comm", "D", 1)}, {parameter("version", "15.4")});
    QVERIFY(!study.write(utf8(path)));

    // The file listing is compared before and after, so a failed save must also remove any
    // temporary it made.
    QCOMPARE(listing(), before); // no temporary left behind
    if (setup == "directory")
        QVERIFY(QFileInfo(path + "/inside").isDir());
    if (setup == "read-only") {
        // Restores the write right before the directory is deleted. On Windows the read-only
        // attribute keeps a file from being deleted.
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
        QCOMPARE(readBytes(path), old);
    }
}

void TestExportFile::textThatCannotStandInALineIsRefused_data()
{
    QTest::addColumn<QString>("value"); // of the version parameter
    QTest::addColumn<QString>("path");  // of the one file entry

    // Each value or path holds a character that would break the one-entry-per-line layout. Here
    // the LF would add a line "F comm evil.comm D 1" of its own.
    QTest::newRow("LF in a value") << "15.4\nF comm evil.comm D 1" << "a.comm";
    QTest::newRow("CR in a value") << "15.4\r" << "a.comm";
    QTest::newRow("LF in a path") << "15.4" << "a.comm D 1\nP ncpus 64";
    QTest::newRow("CR LF in a path") << "15.4" << "first\r\nsecond.comm";
    QTest::newRow("NUL in a value") << QString("15.4") + QChar(0) + "x" << "a.comm";
    QTest::newRow("NUL in a path") << "15.4" << QString("a") + QChar(0) + "b.comm";
    // Written, it would be refused when read back.
    QTest::newRow("a value past the size a study is read with")
        << QString(int(ExportFile::maxFileSize), 'x') << "a.comm";
}

void TestExportFile::textThatCannotStandInALineIsRefused()
{
    QFETCH(QString, value);
    QFETCH(QString, path);

    QTemporaryDir dir;
    const QString target = dir.filePath("study.export");
    const QByteArray old = "P version 14.6\n";
    QVERIFY(writeBytes(target, old));
    const ExportFile study({file("comm", path.toStdString(), "D", 1)}, {parameter("version", value.toStdString())});
    // The write is refused as a whole: the old file stays byte for byte, and no temporary is left.
    QVERIFY(!study.write(utf8(target)));
    QCOMPARE(readBytes(target), old);
    QCOMPARE(listing(dir.path()), QStringList{"study.export"});
}

void TestExportFile::readState_data()
{
    // "file", "directory", "none", "no path"; where the system has them, "fifo"
    // and "device link" (to the device named as content); "sized": the content
    // followed by zero bytes up to the size
    QTest::addColumn<QString>("setup");
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<qint64>("size");
    QTest::addColumn<ExportFile::ReadState>("expected");

    QTest::newRow("study") << "file" << QByteArray("P version 15.4\n") << qint64(0) << ExportFile::ReadState::Study;
    QTest::newRow("file line only")
        << "file" << QByteArray("F comm a.comm D 1") << qint64(0) << ExportFile::ReadState::Study;
    QTest::newRow("empty file") << "file" << QByteArray() << qint64(0) << ExportFile::ReadState::NoStudyLine;
    QTest::newRow("byte-order mark only")
        << "file" << QByteArray("\xEF\xBB\xBF\r\n") << qint64(0) << ExportFile::ReadState::NoStudyLine;
    QTest::newRow("ignored and unknown lines")
        << "file" << QByteArray("# notes\nFichier de test\nP mpi_nbnoeud 1\nP memjeveux lots\n") << qint64(0)
        << ExportFile::ReadState::NoStudyLine;
    QTest::newRow("indented entry only")
        << "file" << QByteArray("\t P version 15.4\n") << qint64(0) << ExportFile::ReadState::Study;
    // No text file holds a NUL byte, and a study line that does cannot be written back.
    QTest::newRow("NUL byte in a file name")
        << "file" << QByteArray("P version 15.4\nF comm a\0b.comm D 1\n", 35) << qint64(0)
        << ExportFile::ReadState::NulByte;
    QTest::newRow("NUL byte in a parameter value")
        << "file" << QByteArray("A args -a\0b\nF comm a.comm D 1\n", 30) << qint64(0)
        << ExportFile::ReadState::NulByte;
    // What a write cut short by a crash may leave: only other lines hold them.
    QTest::newRow("NUL bytes after the last line")
        << "file" << QByteArray("P version 15.4\n\0\0\0\0", 19) << qint64(0) << ExportFile::ReadState::Study;
    // Notepad's "Unicode" and its big-endian form, with and without a byte-order mark.
    QTest::newRow("UTF-16 study")
        << "file" << QByteArray("\xFF\xFEP\0 \0v\0e\0r\0s\0i\0o\0n\0 \0" "1\0" "5\0\r\0\n\0", 30) << qint64(0)
        << ExportFile::ReadState::Utf16;
    QTest::newRow("UTF-16 big-endian study")
        << "file" << QByteArray("\xFE\xFF\0P\0 \0v\0e\0r\0s\0i\0o\0n\0 \0" "1\0" "5\0\n", 28) << qint64(0)
        << ExportFile::ReadState::Utf16;
    QTest::newRow("UTF-16 without byte-order mark")
        << "file" << QByteArray("F\0 \0c\0o\0m\0m\0 \0a\0 \0D\0 \0" "1\0\n\0", 24) << qint64(0)
        << ExportFile::ReadState::Utf16;
    // Written by older tools in a Western code page: read, these names would
    // be saved as U+FFFD and no longer name their files.
    QTest::newRow("Latin-1 file name")
        << "file" << QByteArray("P version 15.4\nF comm \xE9tude.comm D 1\n") << qint64(0)
        << ExportFile::ReadState::NotUtf8;
    QTest::newRow("Latin-1 parameter value")
        << "file" << QByteArray("A args --titre=\xE9tude\nF comm a.comm D 1\n") << qint64(0)
        << ExportFile::ReadState::NotUtf8;
    QTest::newRow("UTF-8 surrogate in a file name")
        << "file" << QByteArray("F comm \xED\xA0\x80.comm D 1\n") << qint64(0) << ExportFile::ReadState::NotUtf8;
    QTest::newRow("overlong UTF-8 in a file name")
        << "file" << QByteArray("F comm \xC0\xAF" "etc.comm D 1\n") << qint64(0) << ExportFile::ReadState::NotUtf8;
    QTest::newRow("truncated UTF-8 at a line end")
        << "file" << QByteArray("F comm \xC3\nP version 15.4\n") << qint64(0) << ExportFile::ReadState::NotUtf8;
    // Bytes that are not valid UTF-8 are accepted in an ignored line. NotUtf8 is reported only
    // when they fall in a line that would be read.
    QTest::newRow("Latin-1 only in a comment")
        << "file" << QByteArray("# \xE9tude\nF comm a.comm D 1\n") << qint64(0) << ExportFile::ReadState::Study;
    QTest::newRow("UTF-8 of every length")
        << "file" << QByteArray("F comm \xC3\xA9-\xE6\xA2\x81-\xF0\x9F\x98\x80-\xEF\xBF\xBD.comm D 1\n") << qint64(0)
        << ExportFile::ReadState::Study;
    QTest::newRow("no file") << "none" << QByteArray() << qint64(0) << ExportFile::ReadState::Missing;
    QTest::newRow("no path") << "no path" << QByteArray() << qint64(0) << ExportFile::ReadState::Missing;
    QTest::newRow("directory") << "directory" << QByteArray() << qint64(0) << ExportFile::ReadState::Unreadable;
    QTest::newRow("FIFO") << "fifo" << QByteArray() << qint64(0) << ExportFile::ReadState::Unreadable;
    QTest::newRow("link to an endless device")
        << "device link" << QByteArray("/dev/zero") << qint64(0) << ExportFile::ReadState::Unreadable;
    QTest::newRow("link to an empty device")
        << "device link" << QByteArray("/dev/null") << qint64(0) << ExportFile::ReadState::Unreadable;
    // Only file lines count: each makes a row of the files table.
    const int fileLines = int(ExportFile::maxFileLines);
    // Has as many parameter lines and comments as the limit, plus fileLines / 2 file lines and
    // fileLines / 2 directory lines, which never exceeds the limit.
    QTest::newRow("as many file lines as a study may have, parameter lines and comments")
        << "file"
        << QByteArray("P version 15.4\n# a comment\n").repeated(fileLines)
               + QByteArray("F comm a.comm D 1\n\n").repeated(fileLines / 2)
               + QByteArray("R base b R 0\n").repeated(fileLines / 2)
        << qint64(0) << ExportFile::ReadState::Study;
    QTest::newRow("one file line too many")
        << "file" << QByteArray("F comm a.comm D 1\n").repeated(fileLines + 1) << qint64(0)
        << ExportFile::ReadState::TooManyFileLines;
    // R lines share the F lines' limit: one R line after a full set of F lines is one too many.
    QTest::newRow("one directory line too many")
        << "file" << QByteArray("F comm a.comm D 1\n").repeated(fileLines) + "R base b R 0\n" << qint64(0)
        << ExportFile::ReadState::TooManyFileLines;
    // Bounded by the size limit alone. Unknown names are read too, to be dropped.
    QTest::newRow("many times more parameter lines than file lines allowed")
        << "file"
        << QByteArray("P version 15.4\n") + QByteArray("P mpi_nbnoeud 1\n").repeated(50 * fileLines)
               + "F comm a.comm D 1\n"
        << qint64(0) << ExportFile::ReadState::Study;
    // The size check is against the file's byte length. One byte over is TooLarge, and exactly
    // maxFileSize is still read.
    const auto limit = qint64(ExportFile::maxFileSize);
    QTest::newRow("a byte over the limit")
        << "sized" << QByteArray() << limit + 1 << ExportFile::ReadState::TooLarge;
    QTest::newRow("far over the limit")
        << "sized" << QByteArray() << qint64(200) * 1024 * 1024 << ExportFile::ReadState::TooLarge;
    // The study text is padded with zero bytes up to the limit. Those zeros come after the last
    // line end, which the NUL rows allow.
    QTest::newRow("a study of the limit's size")
        << "sized" << QByteArray("P version 15.4\n") << limit << ExportFile::ReadState::Study;
}

void TestExportFile::readState()
{
    QFETCH(QString, setup);
    QFETCH(QByteArray, content);
    QFETCH(qint64, size);
    QFETCH(ExportFile::ReadState, expected);

    QTemporaryDir dir;
    const QString path = dir.filePath("study.export");
    if (setup == "file" || setup == "sized") {
        // For "sized" rows, resize extends the file with zero bytes up to size. The file is
        // sparse, so a 200 MiB file takes no real space.
        QVERIFY(writeBytes(path, content));
        // Sparse: no disk space is taken, but a reader sees every byte.
        if (size > 0)
            QVERIFY(QFile(path).resize(size));
    } else if (setup == "directory") {
        QVERIFY(QDir(dir.path()).mkdir("study.export"));
    } else if (setup == "fifo" || setup == "device link") {
#ifdef Q_OS_UNIX
        const QByteArray path8 = QFile::encodeName(path);
        // A FIFO with no writer would block a plain read-only open. The check is that the reader
        // reports Unreadable instead of waiting.
        if (setup == "fifo")
            QCOMPARE(mkfifo(path8.constData(), 0644), 0);
        else
            QCOMPARE(symlink(content.constData(), path8.constData()), 0);
#else
        QSKIP("no FIFO or endless device by a file name here; the Windows checks try a pipe");
#endif
    }
    const std::string name = setup == "no path" ? std::string() : utf8(path);
    // On a thread of its own: a reader that waits on the FIFO is freed by a
    // writer that comes and goes, and fails the test instead of hanging it.
    auto reading = std::async(std::launch::async, [name] {
        ExportFile read(name);
        return std::make_pair(read.getReadState(), read.getFiles().size() + read.getParameters().size());
    });
    bool waited = false;
    // Waits up to 60 seconds first, then polls every second. Each round opens the path for writing
    // without blocking; with a reader waiting on the FIFO, that open succeeds and its close gives
    // the reader end of file.
    while (reading.wait_for(std::chrono::seconds(waited ? 1 : 60)) != std::future_status::ready) {
        waited = true;
#ifdef Q_OS_UNIX
        const int fd = open(QFile::encodeName(path).constData(), O_WRONLY | O_NONBLOCK);
        if (fd >= 0)
            close(fd);
#endif
    }
    const auto [state, entries] = reading.get();
    // Any round of the loop means the reader had blocked, so the test fails even when the nudge
    // freed it.
    QVERIFY2(!waited, "the reader waited on what it opened");
    QCOMPARE(state, expected);
    // Any state other than Study must come with no entries, so a refused file never gives a
    // partial study.
    if (state != ExportFile::ReadState::Study)
        QCOMPARE(entries, std::size_t(0));
}

void TestExportFile::hardLinkedStudyKeepsItsNames()
{
#ifndef Q_OS_UNIX
    QSKIP("hard links are checked by the Windows checks");
#else
    QTemporaryDir dir;
    const QString first = dir.filePath("study.export");
    const QString second = dir.filePath("copy/study.export");
    QVERIFY(QDir(dir.path()).mkdir("copy"));
    QVERIFY(writeBytes(first, "P version 14.6\n"));
    // The second name is a hard link to the same inode. A save by rename would split the two names
    // apart.
    QCOMPARE(::link(QFile::encodeName(first).constData(), QFile::encodeName(second).constData()), 0);

    QVERIFY(ExportFile({}, {parameter("version", "15.4")}).write(utf8(second)));
    // The new text is seen through the first name, so the save wrote into the shared inode in
    // place.
    QCOMPARE(readBytes(first), QByteArray("P version 15.4\n"));
    struct stat firstInfo, secondInfo;
    QCOMPARE(stat(QFile::encodeName(first).constData(), &firstInfo), 0);
    QCOMPARE(stat(QFile::encodeName(second).constData(), &secondInfo), 0);
    QCOMPARE(firstInfo.st_ino, secondInfo.st_ino);
    // Both names still refer to one inode, with a link count of 2.
    QCOMPARE(firstInfo.st_nlink, nlink_t(2));
    // No temporary file is left in the directory of the name that was saved.
    QCOMPARE(listing(dir.filePath("copy")), QStringList{"study.export"});
#endif
}

void TestExportFile::longNameIsWrittenInPlace_data()
{
    QTest::addColumn<int>("length"); // of the file name, ".export" included
    QTest::addColumn<bool>("exists");

    // The temporary name adds 13 characters; 255 is the longest name here.
    QTest::newRow("255, existing") << 255 << true;
    QTest::newRow("255, new") << 255 << false;
    QTest::newRow("250, existing") << 250 << true;
    QTest::newRow("242, existing: room for the temporary name") << 242 << true;
}

void TestExportFile::longNameIsWrittenInPlace()
{
#ifdef Q_OS_WIN
    QSKIP("the Windows checks cover the Windows limits");
#endif
    QFETCH(int, length);
    QFETCH(bool, exists);

    QTemporaryDir dir;
    // length - 7 's' characters plus ".export", which is 7 characters long, give a name of exactly
    // length characters.
    const QString name = QString(length - 7, QChar('s')) + ".export";
    const QString path = dir.filePath(name);
    if (exists)
        QVERIFY(writeBytes(path, "P version 14.6\nF comm old.comm D 1\nF comm older.comm D 2\n"));
    QVERIFY(ExportFile({file("comm", "new.comm", "D", 1)}, {parameter("version", "15.4")}).write(utf8(path)));
    QCOMPARE(readBytes(path), native("P version 15.4\nF comm new.comm D 1\n"));
    QCOMPARE(listing(dir.path()), QStringList{name});
}

// As an ordinary user (uid 65534 in a child process), against files of that
// user and of root, in directories that user may or may not write to.
void TestExportFile::savesOnlyWhatThisUserMayWrite_data()
{
    QTest::addColumn<int>("directoryMode");
    QTest::addColumn<bool>("exists");
    QTest::addColumn<bool>("ownedByUser"); // else owned by root
    QTest::addColumn<bool>("userGroup");   // the file's group is the user's, else root's
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("saved");

    // A file the user may write through its group or other bits is saved even in a closed
    // directory, which needs an in-place write. Owning a read-only file, or having the right to
    // rename in an open directory, is not enough.
    QTest::newRow("root's file, open directory") << 0777 << true << false << false << 0644 << false;
    QTest::newRow("own read-only file") << 0777 << true << true << true << 0444 << false;
    QTest::newRow("group-writable file") << 0777 << true << false << true << 0464 << true;
    QTest::newRow("other-writable file, closed directory") << 0755 << true << false << false << 0446 << true;
    QTest::newRow("own file, closed directory") << 0755 << true << true << true << 0640 << true;
    QTest::newRow("own file, open directory") << 0777 << true << true << true << 0640 << true;
    // mode is unused when exists is false. A new file in a directory the user cannot write must
    // not be made at all.
    QTest::newRow("new file, closed directory") << 0755 << false << true << true << 0 << false;
}

void TestExportFile::savesOnlyWhatThisUserMayWrite()
{
#ifndef Q_OS_UNIX
    QSKIP("Windows asks the read-only attribute and the file's opening; the Windows checks cover it");
#else
    QFETCH(int, directoryMode);
    QFETCH(bool, exists);
    QFETCH(bool, ownedByUser);
    QFETCH(bool, userGroup);
    QFETCH(int, mode);
    QFETCH(bool, saved);
    if (geteuid() != 0)
        QSKIP("needs root, to give files to root and to an ordinary user, and to become that user");
    // The uid, and the gid below, that setpriv takes on.
    const uid_t user = 65534;

    QTemporaryDir base;
    // Mode 0705 lets the ordinary user pass through the temporary directory to reach the helper
    // and the studies directory.
    QVERIFY(QFile::setPermissions(base.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner
                                                   | QFile::ReadOther | QFile::ExeOther));
    // The build tree may be out of the user's reach: the helper runs from here.
    const QString helper = base.filePath("save_study_helper");
    // TARVIK_SAVE_HELPER is the build path of the helper program. It is copied here because that
    // user may not reach the build tree.
    QVERIFY(QFile::copy(TARVIK_SAVE_HELPER, helper));
    QCOMPARE(chmod(QFile::encodeName(helper).constData(), 0755), 0);
    const QString directory = base.filePath("studies");
    QVERIFY(QDir(base.path()).mkdir("studies"));
    QCOMPARE(chmod(QFile::encodeName(directory).constData(), static_cast<mode_t>(directoryMode)), 0);

    const QString path = directory + "/study.export";
    const QByteArray path8 = QFile::encodeName(path);
    const QByteArray old = "P version 14.6\nF comm old.comm D 1\n";
    if (exists) {
        QVERIFY(writeBytes(path, old));
        // Owner and group are set independently to root (0) or the user, giving the owner/group
        // pairs of the rows.
        QCOMPARE(chown(path8.constData(), ownedByUser ? user : 0, userGroup ? user : 0), 0);
        QCOMPARE(chmod(path8.constData(), static_cast<mode_t>(mode)), 0);
    }

    QProcess save;
    // setpriv sets real and effective uid and gid to 65534 and drops supplementary groups, so only
    // the file's user, group and other bits decide.
    save.start("setpriv", {"--reuid=65534", "--regid=65534", "--clear-groups", helper, path});
    if (!save.waitForStarted())
        QSKIP("setpriv (util-linux) is missing, so no ordinary user can be become");
    QVERIFY(save.waitForFinished());
    QCOMPARE(save.exitStatus(), QProcess::NormalExit);
    // Exit code 127, or setpriv complaining on standard error, means the helper never ran as that
    // user, so the row cannot be judged.
    if (save.exitCode() == 127 || save.readAllStandardError().contains("setpriv"))
        QSKIP("setpriv cannot drop privileges here");
    // The helper exits 0 when it saved and 1 when the save was refused.
    QCOMPARE(save.exitCode(), saved ? 0 : 1);

    if (!exists) {
        QCOMPARE(listing(directory), QStringList());
        return;
    }
    // Whether or not the save happened, the owner, group and mode must stay as they were, and no
    // temporary may remain.
    QCOMPARE(readBytes(path), saved ? helperStudy : old);
    struct stat info;
    QCOMPARE(stat(path8.constData(), &info), 0);
    QCOMPARE(info.st_uid, ownedByUser ? user : 0);
    QCOMPARE(info.st_gid, userGroup ? gid_t(user) : gid_t(0));
    QCOMPARE(int(info.st_mode & 07777), mode);
    QCOMPARE(listing(directory), QStringList{"study.export"});
#endif
}

// The save runs under strace: the new content must be flushed to the disk
// before it takes the study's place, and a rename must be flushed too.
void TestExportFile::contentReachesDiskBeforeReplacing_data()
{
    QTest::addColumn<QString>("setup"); // "new", "existing" or "hard-linked"

    QTest::newRow("new study") << "new";
    QTest::newRow("existing study") << "existing";
    QTest::newRow("hard-linked study, written in place") << "hard-linked";
}

void TestExportFile::contentReachesDiskBeforeReplacing()
{
#ifndef Q_OS_LINUX
    QSKIP("watched with strace, on Linux");
#else
    QFETCH(QString, setup);
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkdir("studies"));
    const QString directory = dir.filePath("studies");
    const QString path = directory + "/study.export";
    // For "existing" and "hard-linked", a study exists before the save. The hard link makes its
    // link count 2.
    if (setup != "new")
        QVERIFY(writeBytes(path, "P version 14.6\n"));
    if (setup == "hard-linked")
        QCOMPARE(::link(QFile::encodeName(path).constData(), QFile::encodeName(dir.filePath("other")).constData()),
                 0);

    const QString log = dir.filePath("strace.log");
    QProcess save;
    // -s 4096 keeps strace from shortening long paths in its log. The trace set covers every open,
    // flush, close and rename form the checks below look for.
    save.start("strace", {"-o", log, "-s", "4096", "-e",
                          "trace=open,openat,fsync,fdatasync,close,rename,renameat,renameat2", TARVIK_SAVE_HELPER,
                          path});
    if (!save.waitForStarted())
        QSKIP("strace is missing");
    QVERIFY(save.waitForFinished());
    // A failed helper with no log means strace could not attach here, so the row is skipped.
    if (save.exitCode() != 0 && !QFile::exists(log))
        QSKIP("strace cannot trace here");
    QCOMPARE(save.exitCode(), 0);
    QCOMPARE(readBytes(path), helperStudy);
    QCOMPARE(listing(directory), QStringList{"study.export"});

    // The calls in order: what an open names and the number it got, what a
    // flush or close names, the two paths of a rename.
    struct Call
    {
        QString name;
        QString path;
        // For an open this holds the open flags; for a rename, the new path.
        QString target;
        int fd = -1;
    };
    QVector<Call> calls;
    // Only successful opens match, because the result must be a number. The captures are the path,
    // the flags and the returned descriptor.
    const QRegularExpression openCall(R"re(^open(?:at)?\((?:AT_FDCWD, )?"([^"]*)", ([^,)]*).*\) = (\d+)$)re");
    // fsync and fdatasync both count as a flush. Only calls that returned 0 are recorded.
    const QRegularExpression fdCall(R"re(^(fsync|fdatasync|close)\((\d+)\) += 0$)re");
    const QRegularExpression renameCall(R"re(^rename(?:at2?)?\((?:AT_FDCWD, )?"([^"]*)", (?:AT_FDCWD, )?"([^"]*)")re");
    for (const QString &line : QString::fromUtf8(readBytes(log)).split('\n')) {
        QRegularExpressionMatch match;
        if ((match = openCall.match(line)).hasMatch())
            calls.append({"open", match.captured(1), match.captured(2), match.captured(3).toInt()});
        else if ((match = fdCall.match(line)).hasMatch())
            calls.append({match.captured(1) == "close" ? "close" : "flush", {}, {}, match.captured(2).toInt()});
        else if ((match = renameCall.match(line)).hasMatch())
            calls.append({"rename", match.captured(1), match.captured(2), -1});
    }
    // Whether a call of that name on the descriptor comes between two indexes.
    const auto callOn = [&calls](const QString &name, int fd, int from, int to) {
        for (int i = from; i < to && i < calls.size(); ++i) {
            if (calls[i].name == name && calls[i].fd == fd)
                return i;
        }
        return -1;
    };
    // The descriptor's life: from its open to its close.
    const auto closing = [&](int open) {
        // Index of the descriptor's first close after its open, or calls.size() when it is never
        // closed, so searches run to the end of the log.
        const int close = callOn("close", calls[open].fd, open + 1, calls.size());
        return close < 0 ? int(calls.size()) : close;
    };

    int renames = 0;
    int renamed = -1;
    // Every rename must land on the study's path. renamed keeps the last one.
    for (int i = 0; i < calls.size(); ++i) {
        if (calls[i].name == "rename") {
            ++renames;
            renamed = i;
            QCOMPARE(calls[i].target, path);
        }
    }
    if (setup == "hard-linked") {
        // A hard-linked study gets no rename. The last write-only open of the study itself must be
        // flushed before its descriptor is closed.
        QCOMPARE(renames, 0);
        int open = -1;
        for (int i = 0; i < calls.size(); ++i) {
            if (calls[i].name == "open" && calls[i].path == path && calls[i].target.contains("O_WRONLY"))
                open = i;
        }
        QVERIFY2(open >= 0, "the study was not opened for writing");
        QVERIFY2(callOn("flush", calls[open].fd, open + 1, closing(open)) >= 0, "the study was not flushed");
        return;
    }
    // Otherwise exactly one rename, from a temporary whose name is the study's path, a dot and a
    // suffix.
    QCOMPARE(renames, 1);
    const QString temporary = calls[renamed].path;
    QVERIFY(temporary.startsWith(path + "."));
    int open = -1;
    // The last open of the temporary before the rename gives the descriptor whose writes must be
    // flushed.
    for (int i = 0; i < renamed; ++i) {
        if (calls[i].name == "open" && calls[i].path == temporary)
            open = i;
    }
    QVERIFY2(open >= 0, "the temporary file was not opened");
    // The flush must come before both the close and the rename, whichever is earlier.
    QVERIFY2(callOn("flush", calls[open].fd, open + 1, std::min(closing(open), renamed)) >= 0,
             "the temporary file was not flushed before it replaced the study");
    // The directory that holds the new name, flushed after the rename.
    int directoryOpen = -1;
    // A flush of the directory's own descriptor, opened after the rename, makes the rename itself
    // durable.
    for (int i = renamed + 1; i < calls.size(); ++i) {
        if (calls[i].name == "open" && calls[i].path == directory)
            directoryOpen = i;
    }
    QVERIFY2(directoryOpen >= 0, "the directory was not opened after the rename");
    QVERIFY2(callOn("flush", calls[directoryOpen].fd, directoryOpen + 1, closing(directoryOpen)) >= 0,
             "the directory was not flushed after the rename");
#endif
}

// What a study carries beside its text: a note of the user's, an ACL that
// shares it, a security label that only root may set (as an SELinux label is
// for a user without the right to relabel), or nothing. Saved by root, or by
// the study's owner as an ordinary user (uid 65534, in a child process). In a
// directory whose default ACL hands new files to another user, the saved
// study still carries only what it had.
void TestExportFile::savingKeepsExtendedAttributes_data()
{
    QTest::addColumn<QString>("attribute"); // "user", "acl", "security" or "none"
    QTest::addColumn<bool>("byOwner");      // else by root
    QTest::addColumn<bool>("inheriting");   // the directory has a default ACL

    QTest::newRow("user note, saved by root") << "user" << false << false;
    QTest::newRow("user note, saved by its owner") << "user" << true << false;
    QTest::newRow("ACL, saved by root") << "acl" << false << false;
    QTest::newRow("ACL, saved by its owner") << "acl" << true << false;
    QTest::newRow("label the owner may not set, saved by the owner") << "security" << true << false;
    // The file has no attributes, but the directory's default ACL would hand one to any new file
    // made there, such as a temporary.
    QTest::newRow("no ACL, directory hands one out, saved by root") << "none" << false << true;
    QTest::newRow("no ACL, directory hands one out, saved by its owner") << "none" << true << true;
    QTest::newRow("ACL, directory hands another out, saved by its owner") << "acl" << true << true;
}

void TestExportFile::savingKeepsExtendedAttributes()
{
#ifndef Q_OS_LINUX
    QSKIP("extended attributes and POSIX ACLs are Linux's; Windows keeps a file's security through ReplaceFileW");
#else
    QFETCH(QString, attribute);
    QFETCH(bool, byOwner);
    QFETCH(bool, inheriting);
    if (geteuid() != 0)
        QSKIP("needs root, to set a label and to become an ordinary user");
    const uid_t user = 65534;
    // A uid that appears only in the directory's default ACL. If the saved study carries that ACL,
    // this user can read it.
    const QString stranger = "4244"; // named only by the directory's default ACL

    // /tmp may be a file system that keeps no user attributes (tmpfs before
    // Linux 6.6): the build tree is tried next.
    std::unique_ptr<QTemporaryDir> base;
    // Tries the temporary directory first, then the build tree, and keeps the first whose
    // directory accepts a user attribute.
    for (const QString &where : {QDir::tempPath(), QCoreApplication::applicationDirPath()}) {
        base = std::make_unique<QTemporaryDir>(where + "/xattr-XXXXXX");
        const QByteArray probe = QFile::encodeName(base->path());
        if (setxattr(probe.constData(), "user.probe", "1", 1, 0) == 0)
            break;
        // Resetting removes the probe directory before the next place is tried.
        base.reset();
    }
    if (!base)
        QSKIP("neither the temporary directory nor the build tree keeps user attributes");
    // Mode 0777 lets the ordinary user make the save's temporary file beside the study.
    QCOMPARE(chmod(QFile::encodeName(base->path()).constData(), 0777), 0);
    // The exit code of setfacl, or -1 when it cannot be started.
    const auto setfacl = [](const QStringList &arguments) {
        QProcess run;
        run.start("setfacl", arguments);
        if (!run.waitForStarted())
            return -1;
        run.waitForFinished();
        return run.exitCode();
    };

    const QString path = base->filePath("study.export");
    const QByteArray path8 = QFile::encodeName(path);
    QVERIFY(writeBytes(path, "P version 14.6\nF comm old.comm D 1\n"));
    QCOMPARE(chmod(path8.constData(), 0640), 0);
    if (byOwner)
        QCOMPARE(chown(path8.constData(), user, user), 0);
    if (attribute == "user") {
        // 16 is the byte length of "beam, second try".
        QCOMPARE(setxattr(path8.constData(), "user.note", "beam, second try", 16, 0), 0);
    } else if (attribute == "security") {
        // Set as root. The ordinary user may not set a security attribute, so a save by that user
        // cannot copy it to a new file.
        if (setxattr(path8.constData(), "security.tarvik", "label", 5, 0) != 0)
            QSKIP("this file system takes no security attribute of another name than its own");
    } else if (attribute == "acl") {
        // Named entries for a user with read and write and a group with read. The ACL mask then
        // becomes read and write.
        const int set = setfacl({"-m", "u:4242:rw,g:4243:r", path});
        if (set < 0)
            QSKIP("setfacl (package acl) is missing");
        if (set != 0)
            QSKIP("this file system keeps no ACL");
    }
    if (inheriting) {
        // A default ACL on the directory, giving the stranger read, write and execute on every new
        // file made in it.
        const int set = setfacl({"-d", "-m", "u:" + stranger + ":rwx", base->path()});
        if (set < 0)
            QSKIP("setfacl (package acl) is missing");
        if (set != 0)
            QSKIP("this file system keeps no ACL");
    }
    const QMap<QByteArray, QByteArray> before = attributes(path);
    // The directory's default ACL does not reach a file that already exists, so only the "none"
    // rows start with no attributes.
    QCOMPARE(before.isEmpty(), attribute == "none");

    if (byOwner) {
        const QString helper = base->filePath("save_study_helper");
        QVERIFY(QFile::copy(TARVIK_SAVE_HELPER, helper));
        QCOMPARE(chmod(QFile::encodeName(helper).constData(), 0755), 0);
        QProcess save;
        save.start("setpriv", {"--reuid=65534", "--regid=65534", "--clear-groups", helper, path});
        if (!save.waitForStarted())
            QSKIP("setpriv (util-linux) is missing, so no ordinary user can be become");
        QVERIFY(save.waitForFinished());
        // 126 or 127 mean the helper could not be executed as that user, for example because of a
        // noexec mount, and not that the save failed.
        if (save.exitCode() == 126 || save.exitCode() == 127)
            QSKIP("the ordinary user cannot run the helper here");
        QCOMPARE(save.exitCode(), 0);
        // Removing the helper leaves the study as the only entry for the listing at 1444.
        QFile::remove(helper);
    } else {
        QVERIFY(ExportFile({file("comm", "new.comm", "D", 1)}, {parameter("version", "15.4")}).write(utf8(path)));
    }

    QCOMPARE(readBytes(path), helperStudy);
    // The saved study must carry exactly the attributes it had: none lost, and no inherited ACL
    // added.
    QCOMPARE(attributes(path), before);
    struct stat info;
    QCOMPARE(stat(path8.constData(), &info), 0);
    // With the named ACL entries, the group bits show the ACL mask, which is read and write. That
    // adds 0020 to the file's 0640.
    QCOMPARE(int(info.st_mode & 07777), 0640 | (attribute == "acl" ? 0020 : 0)); // the ACL's mask shows as group bits
    QCOMPARE(info.st_uid, byOwner ? user : uid_t(0));
    QCOMPARE(listing(base->path()), QStringList{"study.export"});
    if (inheriting) {
        QProcess read;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // LC_ALL=C keeps cat's error message in English, so "Permission denied" can be found in
        // it.
        environment.insert("LC_ALL", "C");
        read.setProcessEnvironment(environment);
        read.start("setpriv", {"--reuid=" + stranger, "--regid=" + stranger, "--clear-groups", "cat", path});
        if (!read.waitForStarted())
            QSKIP("setpriv (util-linux) is missing, so no other user can be become");
        QVERIFY(read.waitForFinished());
        QVERIFY2(read.readAllStandardOutput().isEmpty(), "the user of the directory's default ACL read the study");
        // Empty output alone could also mean that cat did not run, so the denial message is
        // required as well.
        QVERIFY2(read.readAllStandardError().contains("Permission denied"), "cat did not run as that user");
    }
#endif
}

// Where the ACL that the directory gives a new file cannot be taken from it
// (the system refuses, here by strace's hand), the study is written in place
// and shared with no one new.
void TestExportFile::inheritedAclThatCannotBeTakenIsWrittenInPlace()
{
#ifndef Q_OS_LINUX
    QSKIP("POSIX ACLs are Linux's; the refusal is made by strace");
#else
    QTemporaryDir dir;
    const QString path = dir.filePath("study.export");
    const QByteArray path8 = QFile::encodeName(path);
    QVERIFY(writeBytes(path, "P version 14.6\n"));
    QCOMPARE(chmod(path8.constData(), 0640), 0);
    QProcess setfacl;
    // The directory's default ACL would be inherited by any new file the save makes there.
    setfacl.start("setfacl", {"-d", "-m", "u:4244:rwx", dir.path()});
    if (!setfacl.waitForStarted())
        QSKIP("setfacl (package acl) is missing");
    QVERIFY(setfacl.waitForFinished());
    if (setfacl.exitCode() != 0)
        QSKIP("this file system keeps no ACL");
    struct stat before;
    QCOMPARE(stat(path8.constData(), &before), 0);

    const QString log = dir.filePath("strace.log");
    QProcess save;
    // strace makes every fremovexattr fail with EPERM, so the save cannot strip the inherited ACL
    // from its new file.
    save.start("strace", {"-o", log, "-e", "trace=fremovexattr", "-e", "inject=fremovexattr:error=EPERM",
                          TARVIK_SAVE_HELPER, path});
    if (!save.waitForStarted())
        QSKIP("strace is missing");
    QVERIFY(save.waitForFinished());
    const QByteArray trace = readBytes(log);
    QFile::remove(log);
    if (save.exitCode() != 0 && save.readAllStandardError().contains("strace:"))
        QSKIP("strace cannot trace or refuse a call here");
    // "(INJECTED)" in the log shows that the save did try to remove the ACL, so this path was
    // taken.
    QVERIFY2(trace.contains("(INJECTED)"), "the save did not try to take the inherited ACL");
    QCOMPARE(save.exitCode(), 0);

    QCOMPARE(readBytes(path), helperStudy);
    struct stat after;
    QCOMPARE(stat(path8.constData(), &after), 0);
    // The same inode, the same mode and no attributes show that the save wrote into the old file
    // instead of renaming a new one over it.
    QCOMPARE(after.st_ino, before.st_ino);
    QCOMPARE(int(after.st_mode & 07777), 0640);
    QCOMPARE(attributes(path), (QMap<QByteArray, QByteArray>()));
    QCOMPARE(listing(dir.path()), QStringList{"study.export"});
#endif
}

// A save that the disk fails leaves no new file behind, also where a link
// named a file yet to be made; an existing study keeps its content.
void TestExportFile::fullDiskLeavesNoNewFile_data()
{
    QTest::addColumn<QString>("setup"); // "new", "existing", "dangling link" or "link to a dangling link"

    QTest::newRow("new study") << "new";
    QTest::newRow("existing study") << "existing";
    QTest::newRow("link to a study yet to be made") << "dangling link";
    QTest::newRow("link to such a link") << "link to a dangling link";
}

void TestExportFile::fullDiskLeavesNoNewFile()
{
    if (!testsupport::FullDisk::supported())
        QSKIP("no file size limit to stand for a full disk here");
    QFETCH(QString, setup);
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkdir("real"));
    const QString path = dir.filePath("study.export");
    const QByteArray old = "P version 14.6\n";
    if (setup == "existing")
        QVERIFY(writeBytes(path, old));
    // The link target is relative, so it resolves inside the link's directory, to
    // real/study.export, which does not exist.
    if (setup == "dangling link")
        QVERIFY(QFile::link("real/study.export", path));
    if (setup == "link to a dangling link") {
        // A chain of two links: study.export points to real/link.export, which points to
        // study.export inside real/, which does not exist.
        QVERIFY(QFile::link("study.export", dir.filePath("real/link.export")));
        QVERIFY(QFile::link("real/link.export", path));
    }
    // Both directories are listed, because the file a link names would be made in real/.
    const QStringList before = listing(dir.path()) + listing(dir.filePath("real"));

    bool written = true;
    {
        // The block limits the full-disk condition to this one write, and it ends before the
        // listings are taken.
        testsupport::FullDisk full(0);
        written = ExportFile({file("comm", "new.comm", "D", 1)}, {parameter("version", "15.4")}).write(utf8(path));
    }
    QVERIFY(!written);
    // Nothing new may appear in either directory, neither at a link's target nor as a temporary.
    QCOMPARE(listing(dir.path()) + listing(dir.filePath("real")), before);
    if (setup == "existing")
        QCOMPARE(readBytes(path), old);
}

// A FIFO where the save makes a study through a link: the link names the
// FIFO's descriptor under /proc once the FIFO's name is gone, so the save
// finds no file to look at and opens it, as it would open a FIFO put at the
// study's name after it looked. It must refuse it at once, also when the FIFO
// has no reader to wait for.
void TestExportFile::fifoIsRefusedWithoutWaiting_data()
{
    QTest::addColumn<bool>("reader");

    QTest::newRow("FIFO without a reader") << false;
    QTest::newRow("FIFO with a reader") << true;
}

void TestExportFile::fifoIsRefusedWithoutWaiting()
{
#ifndef Q_OS_LINUX
    QSKIP("a FIFO by a path that cannot be resolved, through /proc, on Linux");
#else
    QFETCH(bool, reader);
    QTemporaryDir dir;
    const QByteArray fifo = QFile::encodeName(dir.filePath("fifo"));
    QCOMPARE(mkfifo(fifo.constData(), 0644), 0);
    // An O_PATH descriptor neither reads nor writes. It keeps the FIFO alive after unlink without
    // counting as a reader or a writer.
    const int held = open(fifo.constData(), O_PATH | O_CLOEXEC); // neither reads nor writes
    QVERIFY(held >= 0);
    // A non-blocking read-only open succeeds without a writer. It makes the FIFO have a reader, so
    // a write-only open would not block.
    const int reading = reader ? open(fifo.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC) : -1;
    QVERIFY(reading >= 0 || !reader);
    // With its name gone, the FIFO can be reached only through the held descriptor's /proc entry.
    QCOMPARE(unlink(fifo.constData()), 0);
    // The path /proc/PID/fd/N names the held descriptor of this process.
    const QByteArray byDescriptor = "/proc/" + QByteArray::number(getpid()) + "/fd/" + QByteArray::number(held);
    const QString path = dir.filePath("study.export");
    QVERIFY(QFile::link(QFile::decodeName(byDescriptor), path));

    // On a thread of its own: a save that waits for a reader is freed by one
    // that comes and goes, and fails the test instead of hanging it.
    auto saving = std::async(std::launch::async, [name = utf8(path)] {
        return ExportFile({}, {parameter("version", "15.4")}).write(name);
    });
    bool waited = false;
    // Waits 10 seconds first, then polls every second. Each round opens the FIFO for reading
    // without blocking, which frees a save blocked in a write-only open.
    while (saving.wait_for(std::chrono::seconds(waited ? 1 : 10)) != std::future_status::ready) {
        waited = true;
        const int fd = open(byDescriptor.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd >= 0)
            close(fd);
    }
    const bool written = saving.get();
    if (reader) {
        char byte;
        // With O_NONBLOCK, read returns 0 only when the FIFO is empty and no writer has it open.
        // An open writer would instead give -1 with EAGAIN.
        QCOMPARE(read(reading, &byte, 1), ssize_t(0)); // nothing went in, and no writer is left
        close(reading);
    }
    close(held);
    QVERIFY2(!waited, "the save waited for a reader of the FIFO");
    QVERIFY(!written);
    // The refused save leaves the link in place and adds no file beside it.
    QVERIFY(QFileInfo(path).isSymLink());
    QCOMPARE(listing(dir.path()), QStringList{"study.export"});
#endif
}

TARVIK_TEST_MAIN(TestExportFile)
#include "tst_exportfile.moc"
