#include "TestMain.h"

#include "AsterFile.h"
#include "AsterParameter.h"
#include "CpuCount.h"
#include "ExportFile.h"
#include "FilesLayout.h"
#include "FilesTableWidget.h"
#include "MainWindow.h"
#include "ModalAnswerer.h"
#include "ParametersLayout.h"
#include "RunLayout.h"
#include "TestSolver.h"
#include "ValueLineEdit.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSpontaneKeyEvent>
#include <QStatusBar>
#include <QWheelEvent>

#include <memory>

namespace {

void writeFile(const QString &path, const QByteArray &content)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(content), qint64(content.size()));
}

// A wheel turn as the window system delivers it: to the widget under the
// pointer, from where it travels up to the parents until one takes it.
void turnWheel(QWidget *window, QWidget *over, int angle)
{
    const QPoint inWindow = over->mapTo(window, over->rect().center());
    QWidget *target = window->childAt(inWindow);
    QVERIFY(target);
    const QPoint local = target->mapFrom(window, inWindow);
    QWheelEvent wheel(QPointF(local), QPointF(target->mapToGlobal(local)), QPoint(),
                      QPoint(0, angle), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QSpontaneKeyEvent::setSpontaneous(&wheel);
    QApplication::instance()->notify(target, &wheel);
}

// The written study as "name=value" parameters and "type|name|unit|flags" files.
QStringList study(ExportFile file)
{
    QStringList lines;
    for (const auto &parameter : file.getParameters())
        lines << QString::fromStdString(parameter->getName() + "=" + parameter->getValue());
    for (const auto &entry : file.getFiles())
        lines << QString::fromStdString(entry->getType() + "|" + entry->getName() + "|"
                                        + std::to_string(entry->getUnit()) + "|" + entry->getFlags());
    return lines;
}

} // namespace

// The window as the user edits it: what Save, Save as and Run write while an
// edit is still in progress, and what a mouse wheel over its boxes changes.
class TestEditing : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<QTemporaryDir> tmp;
    std::unique_ptr<ModalAnswerer> answerer;
    std::unique_ptr<TestSolver> solver;      // beside the test program, found by the version scan
    std::unique_ptr<TestSolver> otherSolver; // a second version, for the version box to change
    MainWindow *window = nullptr;
    QString studyPath;

    FilesTableWidget *table() const { return window->getFilesLayout()->filesTable; }
    template <class T> T *grid(int row) const
    {
        QLayoutItem *item = window->getParametersLayout()->itemAtPosition(row, 1);
        return item ? qobject_cast<T *>(item->widget()) : nullptr;
    }
    QString status() const
    {
        auto *bar = window->findChild<QStatusBar *>();
        return bar ? bar->currentMessage() : QString();
    }
    QStringList shownStudy() const
    {
        return study(ExportFile(table()->getFiles(), window->getParametersLayout()->getParameters()));
    }

    void openStudy(const QByteArray &content)
    {
        writeFile(studyPath, content);
        window->openCommandLineStudy({"tarvik", studyPath});
        QCOMPARE(table()->getFiles().empty(), !content.contains("\nF "));
    }

    // Replaces the text of a line edit as the user does: click, select all, type.
    static void typeInto(QLineEdit *edit, const QString &text)
    {
        QTest::mouseClick(edit, Qt::LeftButton, Qt::NoModifier, edit->rect().center());
        QVERIFY(edit->hasFocus());
        QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(edit, Qt::Key_Delete);
        QTest::keyClicks(edit, text);
        QCOMPARE(edit->text(), text);
    }

private slots:
    void initTestCase()
    {
        const QString beside = QCoreApplication::applicationDirPath() + "/..";
        solver = std::make_unique<TestSolver>(beside + "/14.6");
        otherSolver = std::make_unique<TestSolver>(beside + "/15.4");
        // The run hands over the study it was given.
        solver->setScript({TestSolver::copyExportFile("given.export")});
        otherSolver->setScript({TestSolver::copyExportFile("given.export")});
    }

    void cleanupTestCase()
    {
        solver->removeDirectory();
        otherSolver->removeDirectory();
    }

    void init()
    {
        tmp = std::make_unique<QTemporaryDir>();
        QVERIFY(tmp->isValid());
        studyPath = tmp->path() + "/beam.export";
        answerer = std::make_unique<ModalAnswerer>();
        window = new MainWindow;
        window->resize(900, 700);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        QApplication::setActiveWindow(window);
        QVERIFY(QTest::qWaitForWindowActive(window));
    }

    void cleanup()
    {
        delete window;
        window = nullptr;
        const QString failures = answerer->failures();
        answerer.reset();
        QFile::remove(solver->versionDir() + "/bin/given.export");
        QFile::remove(otherSolver->versionDir() + "/bin/given.export");
        tmp.reset();
        QVERIFY2(failures.isEmpty(), qPrintable(failures));
    }

    void pendingEditIsFinishedFirst_data()
    {
        QTest::addColumn<QString>("edit");    // "name", "unit", "memory" or "time"
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("trigger"); // "Ctrl+S", "Ctrl+Shift+S" or "Run"
        QTest::addColumn<QString>("line");    // a line of the study as opened
        QTest::addColumn<QString>("written"); // what the edit makes of it

        const char *const triggers[] = {"Ctrl+S", "Ctrl+Shift+S", "Run"};
        for (const char *trigger : triggers) {
            QTest::addRow("name cell still open, %s", trigger)
                << "name" << "renamed.comm" << trigger << "comm|beam.comm|1|D"
                << "comm|renamed.comm|1|D";
            QTest::addRow("memory abc, %s", trigger)
                << "memory" << "abc" << trigger << "memory_limit=2048" << "memory_limit=2048";
            QTest::addRow("time -5, %s", trigger)
                << "time" << "-5" << trigger << "time_limit=60" << "time_limit=60";
            QTest::addRow("memory 4096, %s", trigger)
                << "memory" << "4096" << trigger << "memory_limit=2048" << "memory_limit=4096";
            QTest::addRow("unit emptied, %s", trigger)
                << "unit" << "" << trigger << "comm|beam.comm|1|D" << "comm|beam.comm|1|D";
            QTest::addRow("unit 2, %s", trigger)
                << "unit" << "2" << trigger << "comm|beam.comm|1|D" << "comm|beam.comm|2|D";
        }
    }

    // Whatever triggers them, Save, Save as and Run write what the window shows
    // once the user moves on: a name being typed is committed, and an invalid
    // memory or time goes back to the last valid value.
    void pendingEditIsFinishedFirst()
    {
        QFETCH(QString, edit);
        QFETCH(QString, typed);
        QFETCH(QString, trigger);
        QFETCH(QString, line);
        QFETCH(QString, written);
        openStudy("P memory_limit 2048\nP time_limit 60\n"
                  "F comm beam.comm D 1\nF mail beam.mail D 20\n");
        QStringList expected = shownStudy();
        QCOMPARE(expected.count(line), 1);
        expected.replace(expected.indexOf(line), written);

        if (edit == "name") {
            QTest::mouseClick(table()->viewport(), Qt::LeftButton, Qt::NoModifier,
                              table()->visualItemRect(table()->item(0, 1)).center());
            QTest::keyClick(table(), Qt::Key_F2);
            auto *editor = qobject_cast<QLineEdit *>(QApplication::focusWidget());
            QVERIFY(editor && table()->isAncestorOf(editor));
            QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClicks(editor, typed);
        } else if (edit == "unit") {
            auto *unitBox = qobject_cast<QComboBox *>(table()->cellWidget(0, 2));
            QVERIFY(unitBox);
            typeInto(unitBox->lineEdit(), typed);
        } else {
            typeInto(grid<ValueLineEdit>(edit == "memory" ? 0 : 1), typed);
        }
        QWidget *focused = QApplication::focusWidget();

        QString target = studyPath;
        if (trigger == "Ctrl+S") {
            QTest::keyClick(focused, Qt::Key_S, Qt::ControlModifier);
            QCOMPARE(status(), "Study " + QDir::toNativeSeparators(studyPath) + " is saved");
        } else if (trigger == "Ctrl+Shift+S") {
            target = tmp->path() + "/copy.export";
            answerer->expect(ModalAnswerer::chooseFile(target));
            QTest::keyClick(focused, Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
            QCOMPARE(status(), "Study " + QDir::toNativeSeparators(target) + " is saved");
        } else {
            // A click that leaves the keyboard focus where it was, as a button
            // that takes no focus, or an accessibility tool, gives it.
            window->getRunLayout()->runButton->click();
            QTRY_VERIFY(!window->getRunLayout()->isRunning());
            const QString runScript =
                QString::fromStdString(window->getParametersLayout()->getRunScript());
            target = QFileInfo(runScript).path() + "/given.export";
        }

        QCOMPARE(study(ExportFile(QDir::toNativeSeparators(target).toStdString())), expected);
        // The window shows what was written.
        QCOMPARE(shownStudy(), expected);
    }

    void wheelOverBox_data()
    {
        QTest::addColumn<QString>("box"); // "type", "unit", "version", "nbcpu" or "nbmpi"
        QTest::addColumn<bool>("focused");
        const char *const boxes[] = {"type", "unit", "version", "nbcpu", "nbmpi"};
        for (const char *box : boxes) {
            QTest::addRow("%s box without focus", box) << box << false;
            QTest::addRow("%s box with focus", box) << box << true;
        }
    }

    // A wheel turn over a box without the keyboard focus scrolls what lies
    // under it and changes nothing of the study; a focused box follows the wheel.
    void wheelOverBox()
    {
        QFETCH(QString, box);
        QFETCH(bool, focused);
        if (getCpuCount() < 2)
            QSKIP("the processor boxes need two hardware threads to change");
        QByteArray rows;
        for (int i = 0; i < 20; ++i)
            rows += "F rmed r" + QByteArray::number(i) + ".rmed R 20\n";
        openStudy("P memory_limit 2048\n" + rows);
        QScrollBar *scroll = table()->verticalScrollBar();
        QVERIFY(scroll->maximum() > 0);
        QCOMPARE(scroll->value(), 0);

        QComboBox *target = box == "type"      ? qobject_cast<QComboBox *>(table()->cellWidget(0, 0))
                            : box == "unit"    ? qobject_cast<QComboBox *>(table()->cellWidget(0, 2))
                            : box == "version" ? grid<QComboBox>(2)
                            : box == "nbcpu"   ? grid<QComboBox>(3)
                                               : grid<QComboBox>(4);
        QVERIFY(target);
        QVERIFY(target->count() > 1);
        if (focused) {
            target->setFocus(Qt::TabFocusReason);
            QVERIFY(target->hasFocus());
        } else {
            grid<QLineEdit>(5)->setFocus(Qt::MouseFocusReason); // the args field
        }
        const int index = target->currentIndex();
        const QString text = target->currentText();
        const QStringList before = shownStudy();
        const std::string runScript = window->getParametersLayout()->getRunScript();

        turnWheel(window, target, -120); // one notch down: the next entry

        if (focused) {
            QCOMPARE(target->currentIndex(), index + 1);
            QVERIFY(shownStudy() != before || window->getParametersLayout()->getRunScript() != runScript);
            QCOMPARE(scroll->value(), 0);
        } else {
            QCOMPARE(target->currentIndex(), index);
            QCOMPARE(target->currentText(), text);
            QCOMPARE(shownStudy(), before);
            QCOMPARE(window->getParametersLayout()->getRunScript(), runScript);
            QVERIFY(!target->hasFocus());
            if (box == "type" || box == "unit")
                QVERIFY(scroll->value() > 0); // the table scrolled instead
        }
    }
};

TARVIK_TEST_MAIN(TestEditing)
#include "tst_editing.moc"
