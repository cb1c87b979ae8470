#include "TestMain.h"

#include "AsterTables.h"
#include "ExportFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <climits>

namespace {

#ifdef Q_OS_WIN
const QByteArray nativeEnd = "\r\n";
#else
const QByteArray nativeEnd = "\n";
#endif

// The expected file text, written with "\n", in the platform's line ends.
QByteArray native(QByteArray text)
{
    return text.replace("\n", nativeEnd);
}

std::string utf8(const QString &path)
{
    return path.toUtf8().toStdString();
}

bool writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

QByteArray readBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

// Reads the export file at the path and returns what writing it back gives.
QByteArray writtenBack(const QString &path, const QString &outputPath)
{
    ExportFile read(utf8(path));
    ExportFile copy(read.getFiles(), read.getParameters());
    if (!copy.write(utf8(outputPath)))
        return "<write failed>";
    return readBytes(outputPath);
}

std::shared_ptr<AsterFile> file(const std::string &type, const std::string &name,
                                const std::string &flags, int unit)
{
    return std::make_shared<AsterFile>(type, name, flags, unit);
}

std::shared_ptr<AsterParameter> parameter(const std::string &name, const std::string &value)
{
    return std::make_shared<AsterParameter>(name, value);
}

} // namespace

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
    void missingFileReadsEmpty();
    void replacesExistingFile();
    void writesThroughLink();
    void failedWriteKeepsOldFile_data();
    void failedWriteKeepsOldFile();
};

void TestExportFile::writesExactBytes()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("study.export");
    const ExportFile study({file("comm", "a.comm", "CD", 1), file("mail", "b.mail", "", 20),
                            file("repe", "out", "R", 0), file("libr", "c.txt", "D", -3)},
                           {parameter("memjeveux", "128"), parameter("args", ""),
                            parameter("testlist", "verif"), parameter("version", "15.4")});
    QVERIFY(study.write(utf8(path)));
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
    QTest::addColumn<QByteArray>("written"); // what the entry read from the line writes back

    QTest::newRow("tpmax") << QByteArray("P tpmax 3600") << QByteArray("P time_limit 3600\n");
    QTest::newRow("memjeveux under A")
        << QByteArray("A memjeveux 128") << QByteArray("P memory_limit 1024\n");
    QTest::newRow("value words joined")
        << QByteArray("P args -a  -b") << QByteArray("A args -a -b\n");
    QTest::newRow("flags reordered")
        << QByteArray("F comm study.comm CD 1") << QByteArray("F comm study.comm DC 1\n");
    QTest::newRow("R kind of a file type")
        << QByteArray("R comm study.comm D 1") << QByteArray("F comm study.comm D 1\n");
    QTest::newRow("F kind of a directory type")
        << QByteArray("F repe results R 0") << QByteArray("R repe results R 0\n");
    QTest::newRow("unknown type") << QByteArray("F foo data.txt D 38")
                                  << QByteArray("F libr data.txt D 38\n");

    QTest::newRow("parameter without value") << QByteArray("P args") << QByteArray("A args \n");
    QTest::newRow("parameter without name") << QByteArray("P") << QByteArray();
    QTest::newRow("unknown parameter") << QByteArray("P mpi_nbnoeud 1") << QByteArray();
    QTest::newRow("memjeveux without number") << QByteArray("P memjeveux lots") << QByteArray();
    QTest::newRow("memjeveux out of range") << QByteArray("P memjeveux 1e400") << QByteArray();

    QTest::newRow("no flags") << QByteArray("F comm study.comm  1")
                              << QByteArray("F comm study.comm  1\n");
    QTest::newRow("blanks in path")
        << QByteArray("F comm my study v2.comm D 1") << QByteArray("F comm my study v2.comm D 1\n");
    QTest::newRow("blanks in path, no flags")
        << QByteArray("F comm my study.comm  1") << QByteArray("F comm my study.comm  1\n");
    QTest::newRow("empty path with flags")
        << QByteArray("F comm  D 1") << QByteArray("F comm  D 1\n");
    QTest::newRow("empty path, no flags") << QByteArray("F comm   1") << QByteArray("F comm   1\n");
    QTest::newRow("type only") << QByteArray("F comm") << QByteArray("F comm   0\n");
    QTest::newRow("kind only") << QByteArray("F") << QByteArray("F libr   0\n");
    QTest::newRow("tabs and trailing blanks")
        << QByteArray("F\tcomm\t a.comm \tD\t 1 \t") << QByteArray("F comm a.comm D 1\n");

    QTest::newRow("CR LF file line")
        << QByteArray("F comm a.comm D 1\r\n") << QByteArray("F comm a.comm D 1\n");
    QTest::newRow("CR LF no flags")
        << QByteArray("F comm a.comm  1\r\n") << QByteArray("F comm a.comm  1\n");
    QTest::newRow("CR LF parameter")
        << QByteArray("P version 15.4\r\n") << QByteArray("P version 15.4\n");
    QTest::newRow("CR LF empty value") << QByteArray("A args \r\n") << QByteArray("A args \n");

    QTest::newRow("unit 12abc") << QByteArray("F comm a.comm D 12abc")
                                << QByteArray("F comm a.comm D 12\n");
    QTest::newRow("unit 1.5") << QByteArray("F comm a.comm D 1.5")
                              << QByteArray("F comm a.comm D 1\n");
    QTest::newRow("unit word") << QByteArray("F comm a.comm D x")
                               << QByteArray("F comm a.comm D 0\n");
    QTest::newRow("unit negative")
        << QByteArray("F comm a.comm D -7") << QByteArray("F comm a.comm D -7\n");
    QTest::newRow("unit above int")
        << QByteArray("F comm a.comm D 99999999999") << QByteArray("F comm a.comm D 2147483647\n");
    QTest::newRow("unit below int") << QByteArray("F comm a.comm D -99999999999")
                                    << QByteArray("F comm a.comm D -2147483648\n");
}

void TestExportFile::lines()
{
    QFETCH(QByteArray, line);
    QFETCH(QByteArray, written);

    QTemporaryDir dir;
    const QString input = dir.filePath("in.export");
    QVERIFY(writeBytes(input, line));
    QCOMPARE(writtenBack(input, dir.filePath("out.export")), native(written));
}

void TestExportFile::roundTripsEveryWrittenShape()
{
    const char *const flagSets[] = {"", "D", "R", "C", "DR", "DC", "RC", "DRC"};
    std::deque<std::shared_ptr<AsterFile>> files;
    for (int index = 0; index < 12; ++index) {
        const std::string type = fileTypeNames[static_cast<std::size_t>(index)];
        files.push_back(
            file(type, "dir/file." + type, flagSets[index % 8], defaultUnits.at(index)));
    }
    files.push_back(file("comm", "C:\\Mes études\\my study.comm", "", 1));
    files.push_back(file("mail", "/home/user/my mesh.mail", "DC", 20));
    files.push_back(file("comm", "", "D", 1));
    files.push_back(file("comm", "", "", 2));
    files.push_back(file("rmed", "données/Ünïcode.med", "R", -5));
    files.push_back(file("dat", "min.dat", "R", INT_MIN));
    files.push_back(file("dat", "max.dat", "C", INT_MAX));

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

    parameters.erase(parameters.begin() + 5); // the unknown name is not written
    const auto &readParameters = read.getParameters();
    QCOMPARE(readParameters.size(), parameters.size());
    for (std::size_t i = 0; i < parameters.size(); ++i) {
        QCOMPARE(readParameters[i]->getId(), parameters[i]->getId());
        QCOMPARE(readParameters[i]->getValue(), parameters[i]->getValue());
    }
}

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
    QTest::newRow("only ignored lines") << "ignored-lines.export" << QByteArray();
}

void TestExportFile::studies()
{
    QFETCH(QString, fixture);
    QFETCH(QByteArray, written);

    QTemporaryDir dir;
    const QString input = QStringLiteral(TARVIK_FIXTURES_DIR "/") + fixture;
    QVERIFY(QFileInfo::exists(input));
    QCOMPARE(writtenBack(input, dir.filePath("out.export")), native(written));
}

void TestExportFile::missingFileReadsEmpty()
{
    QTemporaryDir dir;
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
    const QFile::Permissions mode = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup;
    QVERIFY(QFile::setPermissions(path, mode));

    QVERIFY(ExportFile({}, {}).write(utf8(path)));
    QCOMPARE(QFileInfo(path).size(), qint64(0));
#ifndef Q_OS_WIN
    // Windows files carry no mode beyond read-only, which refuses the write instead.
    QCOMPARE(QFile::permissions(path) & ~(QFile::ReadUser | QFile::WriteUser), mode);
#endif
    QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
             QStringList{"study.export"});
}

void TestExportFile::writesThroughLink()
{
#ifdef Q_OS_WIN
    QSKIP("links need extra rights on Windows");
#endif
    QTemporaryDir dir;
    const QString real = dir.filePath("real.export");
    const QString link = dir.filePath("link.export");
    QVERIFY(writeBytes(real, "P version 14.6\n"));
    QVERIFY(QFile::link(real, link));

    QVERIFY(ExportFile({}, {parameter("version", "15.4")}).write(utf8(link)));
    QVERIFY(QFileInfo(link).isSymLink());
    QCOMPARE(readBytes(real), native("P version 15.4\n"));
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
        QVERIFY(QDir(dir.path()).mkpath(target + "/inside"));
    } else if (setup == "read-only") {
        QVERIFY(writeBytes(path, old));
        QVERIFY(QFile::setPermissions(path, QFile::ReadOwner | QFile::ReadGroup));
    }
    const auto listing = [&dir] {
        return QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    };
    const QStringList before = listing();

    const ExportFile study({file("comm", "new.comm", "D", 1)}, {parameter("version", "15.4")});
    QVERIFY(!study.write(utf8(path)));

    QCOMPARE(listing(), before); // no temporary left behind
    if (setup == "directory")
        QVERIFY(QFileInfo(path + "/inside").isDir());
    if (setup == "read-only") {
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
        QCOMPARE(readBytes(path), old);
    }
}

TARVIK_TEST_MAIN(TestExportFile)
#include "tst_exportfile.moc"
