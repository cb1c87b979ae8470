#include "TestMain.h"

#include "ExportFileLayout.h"
#include "ModalAnswerer.h"

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QWidget>

// The export-path row: the three forms of the path and the editor button.
class TestExportPath : public QObject
{
    Q_OBJECT

private:
    // The row installed in a widget, as the main window installs it.
    struct Row
    {
        QWidget widget;
        ExportFileLayout *layout = new ExportFileLayout();
        Row() { widget.setLayout(layout); }
        QLineEdit *field() const { return widget.findChild<QLineEdit *>(); }
        QPushButton *button() const { return widget.findChild<QPushButton *>(); }
    };

    // A stand-in for the desktop's file opener, first on PATH, that records each
    // call as its argument count followed by one line per argument.
    QTemporaryDir binDir;
    QString callLog;
    QByteArray savedPath;

    QStringList recordedLines() const
    {
        QFile log(callLog);
        if (!log.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(log.readAll()).split('\n', Qt::SkipEmptyParts);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(binDir.isValid());
        callLog = binDir.filePath("calls.log");
        const QString script = binDir.filePath("xdg-open");
        QFile file(script);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("#!/bin/sh\n"
                   "{ printf '%s\\n' \"$#\"; for a in \"$@\"; do printf '%s\\n' \"$a\"; done; } >> '"
                   + QFile::encodeName(callLog) + "'\n");
        file.close();
        QVERIFY(file.setPermissions(file.permissions() | QFile::ExeOwner));
        savedPath = qgetenv("PATH");
        qputenv("PATH", QFile::encodeName(binDir.path()) + ":" + savedPath);
    }

    void cleanupTestCase() { qputenv("PATH", savedPath); }

    void init() { QFile::remove(callLog); }

    void theThreeFormsOfThePath()
    {
        Row row;
        QVERIFY(row.layout->getText().isEmpty());
        row.layout->setPath("/studies/beam/study.export");
        const QString shown = QDir::toNativeSeparators("/studies/beam/study.export");
        QCOMPARE(row.field()->text(), shown);
        QCOMPARE(row.layout->getText(), shown);
        QCOMPARE(row.layout->getPath(), QString("/studies/beam/study.export"));
        QCOMPARE(row.layout->getDir(), QString("/studies/beam"));
        row.layout->setPath(QString(""));
        QVERIFY(row.layout->getPath().isEmpty());
        QVERIFY(row.layout->getDir().isEmpty());
    }

    void userCannotTypeIntoThePath()
    {
        Row row;
        row.widget.show();
        row.layout->setPath("/a/b.export");
        row.field()->setFocus();
        QTest::keyClicks(row.field(), "xyz");
        QTest::keyClick(row.field(), Qt::Key_Backspace);
        QCOMPARE(row.layout->getPath(), QString("/a/b.export"));
    }

    void buttonShowsOnlyAnIconWithItsToolTip()
    {
        Row row;
        QPushButton *button = row.button();
        QVERIFY(button);
        QVERIFY(button->text().isEmpty());
        QVERIFY(!button->icon().isNull());
        QCOMPARE(button->toolTip(), QString("Open with external editor"));
    }

    // Blanks, accents and a quote must all arrive as one unchanged argument.
    void editorGetsThePathAsOneArgument_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("plain") << "study.export";
        QTest::newRow("blanks and accents") << "Mes études/poutre à l'essai.export";
        QTest::newRow("shell characters") << "a \"b\" $(touch x);c.export";
    }

    void editorGetsThePathAsOneArgument()
    {
        QFETCH(QString, name);
        ModalAnswerer answerer;
        Row row;
        row.widget.show();
        const QString path = QDir::toNativeSeparators(QDir::tempPath() + "/" + name);
        row.layout->setPath(path);

        QTest::mouseClick(row.button(), Qt::LeftButton);

        QTRY_COMPARE(recordedLines(), QStringList({"1", path}));
        QVERIFY2(answerer.failures().isEmpty(), qPrintable(answerer.failures()));
    }

    // A click with no path starts nothing; a later click with a path is the only call.
    void editorButtonWithoutPathDoesNothing()
    {
        ModalAnswerer answerer;
        Row row;
        row.widget.show();
        QTest::mouseClick(row.button(), Qt::LeftButton);

        const QString path = QDir::toNativeSeparators(QDir::tempPath() + "/later.export");
        row.layout->setPath(path);
        QTest::mouseClick(row.button(), Qt::LeftButton);

        QTRY_VERIFY(!recordedLines().isEmpty());
        QCOMPARE(recordedLines(), QStringList({"1", path}));
        QVERIFY2(answerer.failures().isEmpty(), qPrintable(answerer.failures()));
    }
};

TARVIK_TEST_MAIN(TestExportPath)
#include "tst_exportpath.moc"
