#include "OutputLineAssembler.h"
#include "TestMain.h"

#include <QTextCursor>
#include <QTextDocument>

namespace {

// One character outside the basic plane: a surrogate pair.
const QString face = QString(QChar(0xD83D)) + QChar(0xDE00);

bool isPair(QChar first, QChar second)
{
    return (first == '\r' && second == '\n') || (first.isHighSurrogate() && second.isLowSurrogate());
}

// Feeds the pieces one after another and, after each, inserts whatever is
// ready at the end of a document in slices of at most sliceChars, as the
// output view does.
struct Feed
{
    QStringList shownAfterEach; // the document's text after each piece
    QString fault;              // a slice that no view could insert as it is
};

Feed feed(const QStringList &pieces, int longest, int sliceChars)
{
    OutputLineAssembler assembler(longest);
    QTextDocument document;
    QTextCursor cursor(&document);
    Feed result;
    QString previous;
    for (const QString &piece : pieces) {
        assembler.append(piece);
        while (assembler.hasReady()) {
            const QString slice = assembler.take(sliceChars);
            if (slice.isEmpty())
                result.fault = "an empty slice while output was ready";
            else if (!previous.isEmpty() && isPair(previous.back(), slice.front()))
                result.fault = "a pair cut between two slices";
            cursor.insertText(slice);
            previous = slice;
        }
        result.shownAfterEach << document.toPlainText();
    }
    return result;
}

QString shownForWhole(const QString &text, int longest)
{
    return feed({text}, longest, 1 << 20).shownAfterEach.constLast();
}

} // namespace

class TestOutputLines : public QObject
{
    Q_OBJECT
private slots:
    void sameLinesHoweverSplit_data();
    void sameLinesHoweverSplit();
    void takeIsBounded();
    void clearStartsAnew();
};

void TestOutputLines::sameLinesHoweverSplit_data()
{
    QTest::addColumn<QString>("input");
    QTest::addColumn<int>("longest");
    // What the document shows for the whole input at once.
    QTest::addColumn<QString>("shown");

    // Lines of six characters at most: a folded line continues on the next.
    QTest::newRow("solver output")
        << QString("compile\r\n"             // folded; CR LF is one line end
                   "50%\r75%\r100%\n"        // a lone CR ends a line
                   "\n\r\n"                  // empty lines
                   "abcdef")
               + face + "g\n"               // folded before a pair
               + "abcde" + face + "f\r\n"   // a pair is never folded apart
               + "exact6\r\n"              // as long as allowed
               + "123456789012345"         // folded twice
               + QChar(0x2029) + "para" + QChar(0xFDD0) + "frame\n" // what else ends a line in a document
               + "é€ end"                  // a line in progress is shown
        << 6
        << QString("compil\ne\n50%\n75%\n100%\n\n\nabcdef\n") + face + "g\nabcde" + face
               + "\nf\nexact6\n123456\n789012\n345\npara\nframe\né€ end";
    // The last character may be the first half of a pair: it waits for the next.
    QTest::newRow("CR at the end") << QString("50%\r") << 6 << QString("50%");
    QTest::newRow("half a pair at the end") << QString("ok ") + QChar(0xD83D) << 6 << QString("ok ");
}

void TestOutputLines::sameLinesHoweverSplit()
{
    QFETCH(QString, input);
    QFETCH(int, longest);
    QFETCH(QString, shown);

    // What the view shows once each prefix of the input has arrived, in one piece.
    const int n = input.size();
    QStringList shownFor;
    for (int k = 0; k <= n; ++k)
        shownFor << shownForWhole(input.left(k), longest);
    QCOMPARE(shownFor.constLast(), shown);

    // However the input is cut into pieces and the ready text into slices, the
    // view shows after each piece what it shows for that much of the input at once.
    auto check = [&](const QVector<int> &cuts, int sliceChars) {
        QStringList pieces;
        QStringList expected;
        int from = 0;
        for (const int cut : cuts) {
            pieces << input.mid(from, cut - from);
            expected << shownFor.at(cut);
            from = cut;
        }
        const Feed result = feed(pieces, longest, sliceChars);
        if (result.shownAfterEach == expected && result.fault.isEmpty())
            return true;
        qWarning() << "cut at" << cuts << "slices of" << sliceChars << result.fault
                   << "\nshown:   " << result.shownAfterEach << "\nexpected:" << expected;
        return false;
    };
    for (const int sliceChars : {1, 3, 1 << 20}) {
        for (int i = 0; i <= n; ++i) {
            QVERIFY(check({i, n}, sliceChars));
            for (int j = i; j <= n; ++j)
                QVERIFY(check({i, j, n}, sliceChars));
        }
    }
}

void TestOutputLines::takeIsBounded()
{
    // A flood that comes in one piece is shown in small slices, so that the
    // view stays responsive; a slice is one longer only to keep a pair whole.
    const QString flood = (QString("line\r\n") + face + "\n").repeated(1000);
    OutputLineAssembler assembler(1 << 20);
    assembler.append(flood);
    QString taken;
    int largest = 0;
    while (assembler.hasReady()) {
        const QString slice = assembler.take(4);
        largest = qMax(largest, slice.size());
        taken += slice;
    }
    QCOMPARE(taken, flood);
    QCOMPARE(largest, 5);
}

void TestOutputLines::clearStartsAnew()
{
    OutputLineAssembler assembler(4);
    assembler.append("abc");
    QCOMPARE(assembler.take(100), QString("abc"));
    assembler.append("old\r");
    assembler.clear();
    QVERIFY(!assembler.hasReady());

    // A new document: the old last line no longer counts toward the fold.
    assembler.append("wxyz");
    QCOMPARE(assembler.take(100), QString("wxyz"));
}

TARVIK_TEST_MAIN(TestOutputLines)
#include "tst_outputlines.moc"
