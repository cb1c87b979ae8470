#include "TestMain.h"

#include "ExportFileLayout.h"
#include "MainWindow.h"
#include "ModalAnswerer.h"
#include "OpenerStandIn.h"
#include "TestSolver.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTemporaryFile>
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

    // The editor: the desktop's file opener here, on Windows the program
    // registered for text files.
    std::unique_ptr<OpenerStandIn> opener;
    QString noEditor; // why the editor tests cannot run, if they cannot

    static QPushButton *editorButton(const MainWindow &window)
    {
        for (QPushButton *b : window.findChildren<QPushButton *>())
            if (b->toolTip() == "Open with external editor")
                return b;
        return nullptr;
    }

    // A directory in which no file can be made, not even by root.
    static QString unwritableDirectory()
    {
#ifdef Q_OS_WIN
        return QStringLiteral("Z:/proc"); // wine's drive for the unix root
#else
        return QStringLiteral("/proc");
#endif
    }

    // Puts the current directory back when the test ends, also when it fails.
    struct CurrentDirectory
    {
        const QString saved = QDir::currentPath();
        ~CurrentDirectory() { QDir::setCurrent(saved); }
    };

    QStringList recordedLines() const { return opener->calls(); }

    // A click on the editor button of a window bound to the path hands the
    // stand-in editor exactly that path, once, and leaves the status bar alone.
    void editorGetsExactly(const QString &path)
    {
        ModalAnswerer answerer;
        MainWindow window;
        window.show();
        window.getExportFileLayout()->setPath(path);
        QPushButton *button = editorButton(window);
        QVERIFY(button);
        QSignalSpy status(window.statusBar(), SIGNAL(messageChanged(QString)));

        QTest::mouseClick(button, Qt::LeftButton);

        QTRY_COMPARE(recordedLines(), QStringList({"1", path}));
        QCOMPARE(status.count(), 0);
        QVERIFY2(answerer.failures().isEmpty(), qPrintable(answerer.failures()));
    }
    static QStringList recordedLines(const QString &callLog)
    {
        QFile log(callLog);
        if (!log.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(log.readAll()).split('\n', Qt::SkipEmptyParts);
    }

private slots:
    void initTestCase()
    {
        opener = std::make_unique<OpenerStandIn>(QStringList{".txt"});
        noEditor = opener->unavailable();
    }

    void cleanupTestCase() { opener.reset(); }

    void init()
    {
        opener->clearCalls();
        opener->setMode(OpenerStandIn::Mode::Records);
    }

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
        if (!noEditor.isEmpty())
            QSKIP(qPrintable(noEditor));
        editorGetsExactly(QDir::toNativeSeparators(QDir::tempPath() + "/" + name));
    }

    // The editor opens the study's own file, whatever characters its path
    // holds and wherever the program was started from.
    void editorOpensTheStudyFile_data()
    {
        QTest::addColumn<QString>("directory");
        QTest::addColumn<bool>("fromUnwritableDirectory");
        QTest::newRow("outside the ANSI code page") << "λ-étude ✓" << false;
        QTest::newRow("started where no file can be made") << "poutre" << true;
    }

    void editorOpensTheStudyFile()
    {
        QFETCH(QString, directory);
        QFETCH(bool, fromUnwritableDirectory);
        if (!noEditor.isEmpty())
            QSKIP(qPrintable(noEditor));
        QTemporaryDir base;
        QVERIFY(QDir(base.path()).mkdir(directory));
        const QString path = QDir::toNativeSeparators(base.filePath(directory + "/s.export"));
        QFile study(path);
        QVERIFY(study.open(QIODevice::WriteOnly));
        study.close();
        CurrentDirectory current;
        if (fromUnwritableDirectory) {
            QVERIFY2(QDir::setCurrent(unwritableDirectory()), qPrintable(unwritableDirectory()));
            QTemporaryFile made("XXXXXX.txt");
            QVERIFY2(!made.open(), "a file could be made in the current directory");
        }
        editorGetsExactly(path);
    }

    void editorFailureIsReported_data()
    {
        QTest::addColumn<QString>("openerMode"); // "fails" or "absent"
        QTest::newRow("the opener fails") << "fails";
        QTest::newRow("no opener") << "absent";
    }

    // What keeps the editor from opening the study is said, with the study's path.
    void editorFailureIsReported()
    {
        QFETCH(QString, openerMode);
        if (!noEditor.isEmpty())
            QSKIP(qPrintable(noEditor));
        const auto mode = openerMode == "fails" ? OpenerStandIn::Mode::Fails : OpenerStandIn::Mode::Absent;
        if (!OpenerStandIn::unavailable(mode).isEmpty())
            QSKIP(qPrintable(OpenerStandIn::unavailable(mode)));
        opener->setMode(mode);
        ModalAnswerer answerer;
        MainWindow window; // the row as the window holds it, with its status bar
        window.show();
        ExportFileLayout *row = window.getExportFileLayout();
        const QString path = QDir::toNativeSeparators(QDir::tempPath() + "/Mes études/poutre.export");
        row->setPath(path);
        QSignalSpy status(window.statusBar(), SIGNAL(messageChanged(QString)));
        QPushButton *button = editorButton(window);
        QVERIFY(button);

        QTest::mouseClick(button, Qt::LeftButton);

        QTRY_COMPARE(status.count(), 1);
        const QString text = status.at(0).at(0).toString();
        QVERIFY2(text.startsWith("Cannot open " + path + " in an editor: "), qPrintable(text));
        QCOMPARE(window.statusBar()->currentMessage(), text);
        QCOMPARE(recordedLines(), QStringList());
        QVERIFY2(answerer.failures().isEmpty(), qPrintable(answerer.failures()));
    }

    // A click with no path starts nothing; a later click with a path is the only call.
    void editorButtonWithoutPathDoesNothing()
    {
        if (!noEditor.isEmpty())
            QSKIP(qPrintable(noEditor));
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

    // An installed Notepad++ is used before the program registered for text files.
    void notepadPlusPlusComesFirst()
    {
#ifndef Q_OS_WIN
        QSKIP("Notepad++ is looked for at its place on Windows only");
#else
        if (!noEditor.isEmpty())
            QSKIP(qPrintable(noEditor));
        const QString dir = "C:/Program Files/Notepad++";
        if (QFileInfo::exists(dir))
            QSKIP("Notepad++ is installed in this wine prefix");
        QVERIFY(QDir().mkpath(dir));
        QVERIFY(QFile::copy(TestSolver::helperProgram(), dir + "/notepad++.exe"));
        ModalAnswerer answerer;
        Row row;
        row.widget.show();
        const QString path = QDir::toNativeSeparators(QDir::tempPath() + "/Mes études/poutre.export");
        row.layout->setPath(path);

        QTest::mouseClick(row.button(), Qt::LeftButton);

        const QString notepadLog = dir + "/calls.log";
        QTRY_VERIFY(QFileInfo::exists(notepadLog));
        const QStringList notepadCalls = recordedLines(notepadLog);
        QDir(dir).removeRecursively();
        QCOMPARE(notepadCalls, QStringList({"1", path}));
        QCOMPARE(recordedLines(), QStringList());
        QVERIFY2(answerer.failures().isEmpty(), qPrintable(answerer.failures()));
#endif
    }
};

TARVIK_TEST_MAIN(TestExportPath)
#include "tst_exportpath.moc"
