/*
 * Data-driven Qt Test suite for the export-file model: AsterFile, AsterParameter, the type tables,
 * isWhiteSpace and unitFromText. File type names that are unknown or differently cased fall back
 * to "libr", and the unit passed in is kept. Flags keep only the upper-case letters D, R and C,
 * once each, in the order D R C. Parameter names resolve aliases to a canonical name and an id
 * from 0 to 7, and unknown names get id 8 and are invalid. A memjeveux value is parsed as a
 * number, multiplied by 8 and printed in six significant digits, whatever the process locale. It
 * throws invalid_argument or out_of_range when the text cannot be read.
 */
#include "TestMain.h"

#include "AsterFile.h"
#include "AsterParameter.h"
#include "AsterTables.h"
#include "UnitText.h"
#include "WhiteSpace.h"

#include <climits>
#include <clocale>
#include <locale>
#include <stdexcept>
#include <string>

class TestModel : public QObject
{
    Q_OBJECT
private slots:
    void fileTypes_data();
    void fileTypes();
    void flags_data();
    void flags();
    void settersKeepDirectoryInStep();
    void parameters_data();
    void parameters();
    void memjeveux_data();
    void memjeveux();
    void memjeveuxIgnoresProcessLocale();
    void whiteSpaceOfTheReaders();
    void unitText_data();
    void unitText();
};

void TestModel::fileTypes_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("expectedType");
    QTest::addColumn<int>("defaultUnit");
    QTest::addColumn<QString>("kind");

    // Each known type with its default unit and its kind ("F" or "R"). Each row checks that the
    // name is kept as is and that the tables map it back to this unit.
    const struct {
        const char *type;
        int unit;
        const char *kind;
    } known[] = {{"comm", 1, "F"},  {"mail", 20, "F"}, {"mess", 6, "F"}, {"base", 0, "R"},
                 {"mmed", 20, "F"}, {"rmed", 80, "F"}, {"msh", 19, "F"}, {"pos", 37, "F"},
                 {"dat", 29, "F"},  {"nom", 0, "F"},   {"repe", 0, "R"}, {"libr", 38, "F"}};
    for (const auto &row : known)
        QTest::newRow(row.type) << row.type << row.type << row.unit << row.kind;

    // Names not found exactly in the table become "libr", whose default unit is 38. This includes
    // the empty name and names in another letter case.
    QTest::newRow("empty name") << ""
                                << "libr" << 38 << "F";
    QTest::newRow("other letter case") << "COMM"
                                       << "libr" << 38 << "F";
    QTest::newRow("Repe is not a directory") << "Repe"
                                             << "libr" << 38 << "F";
    QTest::newRow("unknown word") << "foo"
                                  << "libr" << 38 << "F";
}

void TestModel::fileTypes()
{
    QFETCH(QString, type);
    QFETCH(QString, expectedType);
    QFETCH(int, defaultUnit);
    QFETCH(QString, kind);

    // The unit passed in is kept; the type's default is never applied here.
    const AsterFile file(type.toStdString(), "a.comm", "D", 77);
    QCOMPARE(QString::fromStdString(file.getType()), expectedType);
    QCOMPARE(QString::fromStdString(file.getKind()), kind);
    QCOMPARE(file.getUnit(), 77);
    QVERIFY(file.isValid());

    // fileTypeIndex gives a position that is valid in both fileTypeNames and defaultUnits. The
    // round trip checks that the three tables agree, and at() throws if the name is missing.
    const int index = fileTypeIndex.at(expectedType.toStdString());
    QCOMPARE(QString::fromStdString(fileTypeNames.at(static_cast<std::size_t>(index))),
             expectedType);
    QCOMPARE(defaultUnits.at(index), defaultUnit);
}

void TestModel::flags_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("flags");

    QTest::newRow("none") << ""
                          << "";
    // Flags are stored in the fixed order D, R, C, each once. "CCRRDD" gives "DRC".
    QTest::newRow("C then D in order") << "CD"
                                       << "DC";
    QTest::newRow("all, reversed, repeated") << "CCRRDD"
                                             << "DRC";
    // Only upper-case letters count, and any other character is skipped.
    QTest::newRow("lower case sets nothing") << "dr"
                                             << "";
    QTest::newRow("R between other characters") << "xRy"
                                                << "R";
    QTest::newRow("digits") << "123"
                            << "";
}

void TestModel::flags()
{
    QFETCH(QString, text);
    QFETCH(QString, flags);

    const AsterFile file("comm", "a.comm", text.toStdString(), 1);
    QCOMPARE(QString::fromStdString(file.getFlags()), flags);
    QCOMPARE(file.isData(), flags.contains('D'));
    QCOMPARE(file.isResult(), flags.contains('R'));
    QCOMPARE(file.isCompressed(), flags.contains('C'));
}

void TestModel::settersKeepDirectoryInStep()
{
    AsterFile file("comm", "a.comm", "", 1);
    // "repe" gives kind "R".
    QVERIFY(file.setType("repe"));
    QCOMPARE(file.getKind(), std::string("R"));
    // A rejected type returns false but still sets the file to "libr" with kind "F".
    QVERIFY(!file.setType("nope"));
    QCOMPARE(file.getType(), std::string("libr"));
    QCOMPARE(file.getKind(), std::string("F"));

    file.setFlags("RD");
    QCOMPARE(file.getFlags(), std::string("DR"));
    // setFlags replaces the flags rather than adding to them. "c" is lower case, so it leaves
    // none.
    file.setFlags("c");
    QCOMPARE(file.getFlags(), std::string());
    file.setName("dir/b c.mail");
    // The name and unit are stored as given, including a space in the name and a negative unit.
    file.setUnit(-4);
    QCOMPARE(file.getName(), std::string("dir/b c.mail"));
    QCOMPARE(file.getUnit(), -4);
}

void TestModel::parameters_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("value");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<int>("id");
    QTest::addColumn<QString>("canonical");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("storedValue");

    // id is the name's position among the eight known names. canonical is the name once an alias
    // is resolved.
    QTest::newRow("version") << "version"
                             << "15.4" << true << 0 << "version"
                             << "P"
                             << "15.4";
    QTest::newRow("tpmax alias") << "tpmax"
                                 << "3600" << true << 1 << "time_limit"
                                 << "P"
                                 << "3600";
    // Only the name memjeveux triggers the factor 8, so 128 gives 1024. The same value under
    // memory_limit stays 128.
    QTest::newRow("memjeveux alias") << "memjeveux"
                                     << "128" << true << 2 << "memory_limit"
                                     << "P"
                                     << "1024";
    QTest::newRow("memory_limit not converted") << "memory_limit"
                                                << "128" << true << 2 << "memory_limit"
                                                << "P"
                                                << "128";
    QTest::newRow("ncpus") << "ncpus"
                           << "4" << true << 3 << "ncpus"
                           << "P"
                           << "4";
    QTest::newRow("mpi_nbcpu") << "mpi_nbcpu"
                               << "2" << true << 4 << "mpi_nbcpu"
                               << "P"
                               << "2";
    QTest::newRow("actions") << "actions"
                             << "make_etude" << true << 5 << "actions"
                             << "P"
                             << "make_etude";
    // args is the only known name of kind "A". The others are "P".
    QTest::newRow("args empty") << "args"
                                << "" << true << 6 << "args"
                                << "A"
                                << "";
    QTest::newRow("mode") << "mode"
                          << "interactif" << true << 7 << "mode"
                          << "P"
                          << "interactif";
    QTest::newRow("value kept as passed") << "args"
                                          << " -a  -b " << true << 6 << "args"
                                          << "A"
                                          << " -a  -b ";
    // Name lookup is case-sensitive. Unknown names get id 8, an empty name, kind "P" and the value
    // untouched, and isValid() is false.
    QTest::newRow("other letter case") << "Version"
                                       << "15.4" << false << 8 << ""
                                       << "P"
                                       << "15.4";
    QTest::newRow("unknown word") << "testlist"
                                  << "verif" << false << 8 << ""
                                  << "P"
                                  << "verif";
    // Upper case is unknown, so "abc" is stored as is and does not throw.
    QTest::newRow("unknown MEMJEVEUX not converted") << "MEMJEVEUX"
                                                     << "abc" << false << 8 << ""
                                                     << "P"
                                                     << "abc";
}

void TestModel::parameters()
{
    QFETCH(QString, name);
    QFETCH(QString, value);
    QFETCH(bool, valid);
    QFETCH(int, id);
    QFETCH(QString, canonical);
    QFETCH(QString, kind);
    QFETCH(QString, storedValue);

    const AsterParameter parameter(name.toStdString(), value.toStdString());
    QCOMPARE(parameter.isValid(), valid);
    QCOMPARE(parameter.getId(), id);
    QCOMPARE(QString::fromStdString(parameter.getName()), canonical);
    QCOMPARE(QString::fromStdString(parameter.getKind()), kind);
    QCOMPARE(QString::fromStdString(parameter.getValue()), storedValue);
}

void TestModel::memjeveux_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("converted"); // empty when an error is expected
    QTest::addColumn<QString>("error");

    // The value times 8, written in six significant digits and in exponent form when large or
    // small, like %g. For example, 125000×8 = 1000000 gives "1e+06", 1234567×8 = 9876536 gives
    // "9.87654e+06", and 0.00001×8 gives "8e-05".
    QTest::newRow("128") << "128"
                         << "1024"
                         << "";
    QTest::newRow("1.5") << "1.5"
                         << "12"
                         << "";
    QTest::newRow("0.1") << "0.1"
                         << "0.8"
                         << "";
    QTest::newRow("125000 to scientific") << "125000"
                                          << "1e+06"
                                          << "";
    QTest::newRow("250000") << "250000"
                            << "2e+06"
                            << "";
    QTest::newRow("six significant digits") << "1234567"
                                            << "9.87654e+06"
                                            << "";
    QTest::newRow("small to scientific") << "0.00001"
                                         << "8e-05"
                                         << "";
    // Reading stops at the first character that cannot continue the number. "64 words" gives 64×8
    // = 512, "3e+" reads as 3 and gives 24, and "1,5" reads as 1 and gives 8.
    QTest::newRow("text after the number") << "64 words"
                                           << "512"
                                           << "";
    // Leading white space and a sign are accepted, so "+.5" reads as 0.5 and gives 4.
    QTest::newRow("leading blanks and sign") << " \t+.5"
                                             << "4"
                                             << "";
    QTest::newRow("negative") << "-2"
                              << "-16"
                              << "";
    QTest::newRow("exponent") << "1E2"
                              << "800"
                              << "";
    QTest::newRow("exponent without digits") << "3e+"
                                             << "24"
                                             << "";
    QTest::newRow("comma ends the number") << "1,5"
                                           << "8"
                                           << "";

    // When no number starts the text, invalid_argument is thrown. This includes "inf", which is
    // not read as infinity.
    QTest::newRow("empty") << ""
                           << ""
                           << "invalid";
    QTest::newRow("word") << "abc"
                          << ""
                          << "invalid";
    QTest::newRow("point alone") << "."
                                 << ""
                                 << "invalid";
    QTest::newRow("sign alone") << "-"
                                << ""
                                << "invalid";
    QTest::newRow("infinity word") << "inf"
                                   << ""
                                   << "invalid";
    // "1e400" does not fit a double when read. "1e308" does, but times 8 goes past the largest
    // double, so both throw out_of_range.
    QTest::newRow("beyond double") << "1e400"
                                   << ""
                                   << "range";
    QTest::newRow("product beyond double") << "1e308"
                                           << ""
                                           << "range";
}

void TestModel::memjeveux()
{
    QFETCH(QString, value);
    QFETCH(QString, converted);
    QFETCH(QString, error);

    // This stays empty on success. An exception of the other type, or none where one is expected,
    // fails one of the comparisons.
    QString thrown;
    try {
        const AsterParameter parameter("memjeveux", value.toStdString());
        QCOMPARE(QString::fromStdString(parameter.getValue()), converted);
    } catch (const std::invalid_argument &) {
        thrown = "invalid";
    } catch (const std::out_of_range &) {
        thrown = "range";
    }
    QCOMPARE(thrown, error);
}

void TestModel::memjeveuxIgnoresProcessLocale()
{
    // A German desktop sets "," as the decimal point for C and C++ alike.
#ifdef Q_OS_WIN
    // The C runtime's name for it; mingw's C++ library knows no named locale.
    const char *const german = "German_Germany.1252";
#else
    const char *const german = "de_DE.UTF-8";
#endif
    // The C locale's name is saved so it can be restored. Both locales are put back before any
    // comparison, so a failing QCOMPARE cannot leave the German locale in place for later tests.
    const std::string savedC = std::setlocale(LC_ALL, nullptr);
    if (!std::setlocale(LC_ALL, german))
        QSKIP(qPrintable(QString("the locale %1 is not installed").arg(german)));
#ifdef Q_OS_WIN
    const std::locale savedCpp = std::locale::global(std::locale::classic());
#else
    // Elsewhere, the C++ global locale is German as well, so stream-based parsing would also see
    // "," as the decimal point.
    const std::locale savedCpp = std::locale::global(std::locale(german));
#endif

    QString value;
    QString fraction;
    try {
        // "0.1" must still read as 0.1 and give 0.8, and "1,5" must stop at the comma and give 8.
        // Both show that the point, not the locale, decides.
        value = QString::fromStdString(AsterParameter("memjeveux", "0.1").getValue());
        fraction = QString::fromStdString(AsterParameter("memjeveux", "1,5").getValue());
    } catch (const std::exception &) {
        // Any exception sets value to "thrown", which fails the first comparison.
        value = "thrown";
    }
    std::locale::global(savedCpp);
    std::setlocale(LC_ALL, savedC.c_str());

    QCOMPARE(value, QString("0.8"));
    QCOMPARE(fraction, QString("8"));
}

void TestModel::whiteSpaceOfTheReaders()
{
    // The C locale's white space, and no byte of a UTF-8 sequence.
    for (int byte = 0; byte < 256; ++byte) {
        // All 256 byte values are checked, including those above 127 that are negative as char.
        // The byte's number is the failure message.
        const char c = static_cast<char>(byte);
        QVERIFY2(isWhiteSpace(c) == std::isspace(c, std::locale::classic()), qPrintable(QString::number(byte)));
    }
    // Every reader of numbers skips each of them before the number.
    for (const char c : {' ', '\t', '\n', '\v', '\f', '\r'}) {
        // Two copies of each white-space character come before the digits. 16×8 gives 128 below.
        const std::string before(2, c);
        QCOMPARE(unitFromText(before + "19"), 19);
        QCOMPARE(AsterParameter("memjeveux", before + "16").getValue(), std::string("128"));
    }
}

void TestModel::unitText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("unit");
    // Text with no digits at the start gives 0, as atoi does.
    QTest::newRow("empty") << "" << 0;
    QTest::newRow("letters") << "abc" << 0;
    QTest::newRow("leading blank") << " 19" << 19;
    QTest::newRow("trailing letter") << "20x" << 20;
    QTest::newRow("negative") << "-5" << -5;
    QTest::newRow("plus sign") << "+3" << 3;
    QTest::newRow("leading zeros") << "007" << 7;
    // A blank after the sign ends the number before any digit, so the result is 0.
    QTest::newRow("sign then blank") << "- 5" << 0;
    QTest::newRow("int max") << "2147483647" << INT_MAX;
    QTest::newRow("int min") << "-2147483648" << INT_MIN;
    // Values beyond int are clamped to INT_MAX or INT_MIN rather than wrapped. 2147483648 gives
    // INT_MAX, and so does a 30-digit number followed by letters.
    QTest::newRow("just above int max") << "2147483648" << INT_MAX;
    QTest::newRow("far above int max") << "99999999999" << INT_MAX;
    QTest::newRow("far below int min") << "-99999999999" << INT_MIN;
    QTest::newRow("huge then letters") << "123456789012345678901234567890abc" << INT_MAX;
}

// A unit field of an export file as atoi reads it, kept within the int range.
void TestModel::unitText()
{
    QFETCH(QString, text);
    QFETCH(int, unit);
    QCOMPARE(unitFromText(text.toStdString()), unit);
}

TARVIK_TEST_MAIN(TestModel)
#include "tst_model.moc"
