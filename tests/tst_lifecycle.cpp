/*
 * Drives the main window's study lifecycle through the File menu, recent studies and the
 * command-line entry point. After each step it checks the status text, the shown path, the files
 * table, the parameters panel and the recent-studies file. Each test starts with a fresh temporary
 * directory holding beam.export, a shown window and a ModalAnswerer. The answerer holds a queue of
 * handlers, and each handler answers the next modal box or file dialog in turn. Actions are found
 * by their exact text in the first menu-bar menu. Each `_data` table feeds the test of the same
 * name through QFETCH columns.
 */
#include "TestMain.h"

#include "AsterFile.h"
#include "AsterParameter.h"
#include "ExportFile.h"
#include "ExportFileLayout.h"
#include "FilesLayout.h"
#include "FilesTableWidget.h"
#include "MainWindow.h"
#include "ModalAnswerer.h"
#include "ParametersLayout.h"
#include "RunLayout.h"
#include "TestSolver.h"

#include <QAbstractButton>
#include <QAction>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>
#include <QTimer>

#include <memory>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

// New, open, reopen, save, save as, recent studies and the command-line study,
// driven through the main window's File menu with every box answered here.
class TestLifecycle : public QObject
{
    Q_OBJECT
public:
    // How a box is answered: Yes and No click that button, and Escape sends the key to the box.
    // Q_ENUM registers the type with the meta-object system, which lets it serve as a QTest data
    // column.
    enum Answer { Yes, No, Escape };
    Q_ENUM(Answer)

private:
    // Made in init and reset in cleanup after the window is deleted, so the directory and the
    // study files in it are removed only once the window is gone.
    std::unique_ptr<QTemporaryDir> tmp;
    // Answers modal widgets in the order the handlers were queued. seen() keeps each box with its
    // text, icon, title and owner. failures() keeps what the handlers found wrong.
    std::unique_ptr<ModalAnswerer> answerer;
    // Held by raw pointer: created and shown in init, deleted in cleanup.
    MainWindow *window = nullptr;
    QString studyPath; // beam.export: two files, memory 2048, time 60

    // Shown paths, status texts and recent entries all use native separators, so every expected
    // path passes through this before a compare.
    static QString native(const QString &path) { return QDir::toNativeSeparators(path); }
    static QString recentFile()
    {
        // The recent-studies list sits under the directory named by USERPROFILE. init removes the
        // file, so each test starts with no recent studies.
        return QDir::fromNativeSeparators(qEnvironmentVariable("USERPROFILE")) + "/.astkrc/tarvik";
    }
    static QStringList recent()
    {
        // A missing or unreadable file reads as an empty list.
        QFile file(recentFile());
        if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
            return QStringList();
        // One entry per line, with empty lines dropped so a trailing newline adds none. The newest
        // study comes first, which is why index 0 is compared after a save.
        return QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts);
    }
    // As Notepad's "Unicode" writes it.
    static QByteArray utf16(const QString &text)
    {
        // The little-endian byte-order mark, then each code unit with its low byte first; "P m"
        // becomes FF FE 50 00 20 00 6D 00.
        QByteArray bytes("\xFF\xFE");
        // The pair is built as a QByteArray, so the zero high byte of every ASCII character is
        // kept as a byte rather than ending a string.
        for (const QChar c : text)
            bytes += char(c.unicode() & 0xFF) + QByteArray(1, char(c.unicode() >> 8));
        return bytes;
    }
    // Truncates first, so rewriting studyPath replaces beam.export whole. QFile closes when it
    // leaves scope, which flushes the bytes before the window reads them.
    static void writeFile(const QString &path, const QByteArray &content)
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(content);
    }

    // Accessors into the window's panels, used after each action to read what the window now
    // holds.
    ExportFileLayout *row() const { return window->getExportFileLayout(); }
    FilesTableWidget *table() const { return window->getFilesLayout()->filesTable; }
    // The path in the study row is the window's bound study; an empty text means no study is
    // bound.
    QString shownPath() const { return row()->getText(); }
    QString status() const
    {
        // The window makes no status bar until it shows a message (startsEmpty and commandLine
        // check this), so a missing bar reads as empty text here.
        auto *bar = window->findChild<QStatusBar *>();
        return bar ? bar->currentMessage() : QString();
    }
    bool hasStatusBar() const { return window->findChild<QStatusBar *>() != nullptr; }
    // Returns the value of the first parameter with that name in the parameters panel, converted
    // from std::string, or an empty string if none matches.
    QString parameter(const std::string &name) const
    {
        for (const auto &p : window->getParametersLayout()->getParameters())
            if (p->getName() == name)
                return QString::fromStdString(p->getValue());
        return QString();
    }

    // The File menu is taken to be the menu of the first menu-bar action; trigger and openFileMenu
    // both rely on this.
    QMenu *fileMenu() const { return window->menuBar()->actions().at(0)->menu(); }
    void trigger(const QString &text)
    {
        // The first action whose text matches exactly, mnemonic ampersand included, is triggered
        // synchronously, so its effects can be checked on the next line. If no action matches, the
        // test fails with the text it looked for.
        for (QAction *action : fileMenu()->actions()) {
            if (action->text() == text) {
                action->trigger();
                return;
            }
        }
        QFAIL(qPrintable("no File action " + text));
    }
    // Opens the File menu by a click on its title, so that it lists the recent studies, and closes it.
    void openFileMenu()
    {
        QMenuBar *bar = window->menuBar();
        // Clicks the centre of the first menu title, where a user would click; QTRY_VERIFY then
        // polls until the popup is shown.
        QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, bar->actionGeometry(bar->actions().at(0)).center());
        QTRY_VERIFY(fileMenu()->isVisible());
        // Escape closes the popup, but the recent-study actions it listed stay in the menu, so
        // trigger can find them by their native path afterwards.
        QTest::keyClick(fileMenu(), Qt::Key_Escape);
        QTRY_VERIFY(!fileMenu()->isVisible());
    }

    // The closing question: titled "Question", with exactly "&No" and "&Yes".
    static ModalAnswerer::Handler question(Answer answer)
    {
        // Checks the box before answering. A box with another title, another button count or other
        // button texts records a failure instead of being answered blindly.
        return [answer](QWidget *w) {
            auto *box = qobject_cast<QMessageBox *>(w);
            QVERIFY2(box, "expected a QMessageBox");
            QCOMPARE(box->windowTitle(), QString("Question"));
            QCOMPARE(box->buttons().size(), 2);
            QVERIFY(box->button(QMessageBox::No));
            QVERIFY(box->button(QMessageBox::Yes));
            QCOMPARE(box->button(QMessageBox::No)->text(), QString("&No"));
            QCOMPARE(box->button(QMessageBox::Yes)->text(), QString("&Yes"));
            // Escape is sent as a key, so the box decides what a dismissal means. The data rows
            // expect it to act like No: the operation is aborted and nothing closes.
            if (answer == Escape)
                QTest::keyClick(box, Qt::Key_Escape);
            else
                box->button(answer == Yes ? QMessageBox::Yes : QMessageBox::No)->click();
        };
    }

    // The window bound to beam.export, as after Open; the status bar is left alone.
    void openBeam() { window->openCommandLineStudy({"tarvik", studyPath}); }

    // Checks the box at the given index in the order the answerer saw them. The size check comes
    // first because value() would return a default entry for a missing index and compare it
    // quietly.
    void verifySeenQuestion(int index, const QString &text, QMessageBox::Icon icon)
    {
        QVERIFY(answerer->seen().size() > index);
        QCOMPARE(answerer->seen().value(index).text, text);
        QCOMPARE(answerer->seen().value(index).icon, icon);
        // Centred on its own window, not on the screen, where it may stand over another.
        QCOMPARE(answerer->seen().value(index).owner.data(), static_cast<QWidget *>(window));
    }

private slots:
    // The recent file is removed before the window is made, so each test sees only the entries its
    // own steps write.
    void init()
    {
        tmp = std::make_unique<QTemporaryDir>();
        QVERIFY(tmp->isValid());
        QFile::remove(recentFile());
        studyPath = tmp->path() + "/beam.export";
        // Two parameter lines and two file lines. Their values differ from the empty window's 1024
        // and 900, so a read study can be told apart from the defaults.
        writeFile(studyPath, "P memory_limit 2048\nP time_limit 60\n"
                             "F comm beam.comm D 1\nF mail beam.mail D 20\n");
        answerer = std::make_unique<ModalAnswerer>();
        window = new MainWindow;
        // A fixed size and a wait for exposure give the menu bar real geometry, so openFileMenu's
        // mouse click lands on the title.
        window->resize(900, 600);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window));
    }

    // The failures are copied out before the answerer and the directory are released, and checked
    // last. A failing QVERIFY2 returns at once, so checking earlier would skip the resets.
    void cleanup()
    {
        delete window;
        window = nullptr;
        const QString failures = answerer->failures();
        answerer.reset();
        tmp.reset();
        QVERIFY2(failures.isEmpty(), qPrintable(failures));
    }

    void startsEmpty()
    {
        // The window reads the program's own arguments as a command-line study, so any extra
        // argument given to the test binary would bind one. The test is skipped rather than failed
        // then.
        if (QCoreApplication::arguments().size() > 1)
            QSKIP("the test program was given arguments, which the window reads as a study");
        QCOMPARE(shownPath(), QString());
        QCOMPARE(table()->rowCount(), 0);
        // 1024 and 900 are the panel's defaults. Later tests compare against them after every
        // close and every open that read nothing.
        QCOMPARE(parameter("memory_limit"), QString("1024"));
        QCOMPARE(parameter("time_limit"), QString("900"));
        QVERIFY(!hasStatusBar());
    }

    void openRefused_data()
    {
        QTest::addColumn<QString>("chosen"); // empty: the dialog is cancelled
        QTest::addColumn<QString>("expectedStatus");

        // Each row is refused before any closing question, so the bound beam.export and its extra
        // row stay.
        QTest::newRow("cancelled") << "" << "No file selected";
        // Named apart from beam.export, which it would be on a file system that ignores case.
        QTest::newRow("upper-case ending") << "UPPER.EXPORT" << "Incorrect filename selected";
        // Another ending is refused even though the file exists.
        QTest::newRow("other ending") << "beam.comm" << "Incorrect filename selected";
    }

    void openRefused()
    {
        QFETCH(QString, chosen);
        QFETCH(QString, expectedStatus);
        // Both files exist, so the refusal comes from the name alone, not from a missing file.
        writeFile(tmp->path() + "/UPPER.EXPORT", "F comm x.comm D 1\n");
        writeFile(tmp->path() + "/beam.comm", "");
        openBeam();
        // The third row makes the table differ from beam.export. A refused open that reread the
        // file would bring the count back to two.
        table()->duplicateRow(0);

        // reject() cancels the file dialog, as a user closing it without a choice would.
        answerer->expect(chosen.isEmpty() ? ModalAnswerer::reject()
                                          : ModalAnswerer::chooseFile(tmp->path() + "/" + chosen));
        trigger("&Open");
        QCOMPARE(status(), expectedStatus);
        QCOMPARE(answerer->seen().size(), 1); // the dialog only: a refused path asks nothing
        QCOMPARE(shownPath(), native(studyPath));
        QCOMPARE(table()->rowCount(), 3);
    }

    void openFillsPanels()
    {
        const QString other = tmp->path() + "/other.export";
        writeFile(other, "P memory_limit 512\nF comm other.comm D 1\n");
        // other.export is bound first. That gives a study to close and a first recent entry to be
        // pushed down.
        window->openCommandLineStudy({"tarvik", other});

        answerer->expect(ModalAnswerer::chooseFile(studyPath));
        // The second box is the closing question for other.export, answered Yes.
        answerer->expect(question(Yes));
        trigger("&Open");
        verifySeenQuestion(1, "close active study ?", QMessageBox::NoIcon);
        QCOMPARE(status(), "Study " + native(studyPath) + " is open");
        QCOMPARE(shownPath(), native(studyPath));
        QCOMPARE(table()->rowCount(), 2);
        QCOMPARE(table()->getFiles().at(1)->getName(), std::string("beam.mail"));
        QCOMPARE(parameter("memory_limit"), QString("2048"));
        QCOMPARE(parameter("time_limit"), QString("60"));
        // studyDir is the folder relative file names resolve in: the study file's own directory,
        // with forward slashes as tmp->path() gives it.
        QCOMPARE(table()->studyDir, tmp->path());
        // The opened study goes first and the earlier one stays below it.
        QCOMPARE(recent(), (QStringList{native(studyPath), native(other)}));
    }

    void closeQuestion_data()
    {
        QTest::addColumn<bool>("bound");
        QTest::addColumn<Answer>("answer");
        QTest::addColumn<QString>("expectedStatus"); // %1: the study's shown path
        QTest::addColumn<bool>("closed");

        // No and Escape both abort, leaving the bound study, its rows and its path as they were.
        QTest::newRow("bound, Yes") << true << Yes << "Study %1 is closed" << true;
        QTest::newRow("bound, No") << true << No << "operation aborted" << false;
        QTest::newRow("bound, Escape") << true << Escape << "operation aborted" << false;
        // No path: "Study " and " is closed" meet with two blanks.
        QTest::newRow("rows without path, Yes") << false << Yes << "Study  is closed" << true;
        // Rows without a path still count as a study to ask about.
        QTest::newRow("rows without path, No") << false << No << "operation aborted" << false;
    }

    void closeQuestion()
    {
        QFETCH(bool, bound);
        QFETCH(Answer, answer);
        QFETCH(QString, expectedStatus);
        QFETCH(bool, closed);
        // Unbound case: one row in the table and no path.
        if (bound)
            openBeam();
        else
            table()->setFiles({std::make_shared<AsterFile>("comm", "a.comm", "D", 1)});
        // The recent list is captured after openBeam, which adds to it itself; closing with New
        // must leave it unchanged.
        const QStringList recentBefore = recent();
        const QString pathBefore = shownPath();
        const int rowsBefore = table()->rowCount();

        answerer->expect(question(answer));
        trigger("&New");
        verifySeenQuestion(0, "close active study ?", QMessageBox::NoIcon);
        // Only rows holding %1 take the native path; the other rows give fixed texts.
        QCOMPARE(status(), expectedStatus.contains("%1") ? expectedStatus.arg(native(studyPath)) : expectedStatus);
        if (closed) {
            QCOMPARE(shownPath(), QString());
            QCOMPARE(table()->rowCount(), 0);
            QCOMPARE(table()->studyDir, QString());
            QCOMPARE(parameter("memory_limit"), QString("1024"));
        } else {
            QCOMPARE(shownPath(), pathBefore);
            QCOMPARE(table()->rowCount(), rowsBefore);
        }
        QCOMPARE(recent(), recentBefore);
    }

    // The window goes only when the study's closing is agreed to.
    void closingWindow_data()
    {
        QTest::addColumn<bool>("byQuit"); // else the window's own close request
        QTest::addColumn<Answer>("answer");
        QTest::addColumn<bool>("closed");

        QTest::newRow("Quit, No") << true << No << false;
        QTest::newRow("close button, Escape") << false << Escape << false;
        QTest::newRow("Quit, Yes") << true << Yes << true;
        QTest::newRow("close button, Yes") << false << Yes << true;
    }

    void closingWindow()
    {
        QFETCH(bool, byQuit);
        QFETCH(Answer, answer);
        QFETCH(bool, closed);
        openBeam();

        answerer->expect(question(answer));
        // Quit goes through the File menu. The other road calls close() directly, as a title-bar
        // button would, and close() returns whether the close event was accepted.
        if (byQuit)
            trigger("Quit");
        else
            QCOMPARE(window->close(), closed);
        verifySeenQuestion(0, "close active study ?", QMessageBox::NoIcon);
        // Even when the window closes, the study stays in its row and table; only the status text
        // records the close.
        QCOMPARE(window->isVisible(), !closed);
        QCOMPARE(status(), closed ? "Study " + native(studyPath) + " is closed" : QString("operation aborted"));
        QCOMPARE(shownPath(), native(studyPath));
        QCOMPARE(table()->rowCount(), 2);
    }

    void newOnEmptyStudy()
    {
        // With no path and no rows, New has nothing to close: no box, no status text and no recent
        // file.
        trigger("&New");
        QVERIFY(answerer->seen().isEmpty());
        QCOMPARE(status(), QString());
        QVERIFY(!QFile::exists(recentFile()));
    }

    void reOpenRefused_data()
    {
        QTest::addColumn<bool>("bound");
        QTest::addColumn<QString>("expectedStatus");

        QTest::newRow("no study") << false << "Incorrect filename selected"; // empty, not null
        // The study is bound and then its file is deleted, so ReOpen checks that the file exists
        // before it asks to close anything.
        QTest::newRow("file deleted") << true << "File does not exist";
    }

    void reOpenRefused()
    {
        QFETCH(bool, bound);
        QFETCH(QString, expectedStatus);
        if (bound) {
            openBeam();
            QVERIFY(QFile::remove(studyPath));
        }
        const int rowsBefore = table()->rowCount();
        trigger("&ReOpen");
        QCOMPARE(status(), expectedStatus);
        QVERIFY(answerer->seen().isEmpty());
        QCOMPARE(table()->rowCount(), rowsBefore);
    }

    void reOpenReadsFileAgain()
    {
        openBeam();
        // The duplicated row makes three rows. ReOpen answered Yes rereads the file's two rows.
        table()->duplicateRow(0);
        answerer->expect(question(Yes));
        trigger("&ReOpen");
        // "is reopen" is the window's exact wording.
        QCOMPARE(status(), "Study " + native(studyPath) + " is reopen");
        QCOMPARE(table()->rowCount(), 2);
    }

    void saveRoads_data()
    {
        QTest::addColumn<bool>("bound");
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("chosen");  // in the save dialog; empty: cancelled, "-": no dialog
        QTest::addColumn<QString>("target");  // the study's path afterwards, relative to the temporary directory
        QTest::addColumn<QString>("expectedStatus"); // %1: the target's shown path
        QTest::addColumn<bool>("written");

        // Save with rows but no path asks where to save, as Save as does; cancelling keeps the
        // study without a path.
        QTest::newRow("Save, no path, cancelled") << false << "&Save" << "" << "" << "No file selected" << false;
        QTest::newRow("Save, no path, chosen")
            << false << "&Save" << "moved/new.export" << "moved/new.export" << "Study %1 is saved" << true;
        // A bound Save writes in place without any dialog, hence the "-" column value.
        QTest::newRow("Save, bound") << true << "&Save" << "-" << "beam.export" << "Study %1 is saved" << true;
        // A chosen name with another ending is refused after the dialog, and moved stays empty.
        QTest::newRow("Save as, wrong name")
            << true << "Save as" << "moved/notes.txt" << "beam.export" << "Incorrect filename selected" << false;
        QTest::newRow("Save as, cancelled") << true << "Save as" << "" << "beam.export" << "No file selected" << false;
        QTest::newRow("Save as, new place")
            << true << "Save as" << "moved/copy.export" << "moved/copy.export" << "Study %1 is saved" << true;
        // A name typed without an ending gets ".export".
        QTest::newRow("Save as, no ending")
            << true << "Save as" << "moved/newstudy" << "moved/newstudy.export" << "Study %1 is saved" << true;
        QTest::newRow("Save, no path, no ending")
            << false << "&Save" << "moved/newstudy" << "moved/newstudy.export" << "Study %1 is saved" << true;
    }

    void saveRoads()
    {
        QFETCH(bool, bound);
        QFETCH(QString, action);
        QFETCH(QString, chosen);
        QFETCH(QString, target);
        QFETCH(QString, expectedStatus);
        QFETCH(bool, written);
        // Every chosen path lands in moved, so for a refused or cancelled save, an empty moved
        // shows nothing was written.
        QVERIFY(QDir(tmp->path()).mkdir("moved"));
        // Bound: beam.export's two rows plus a copy, three in all. Unbound: one row and no path.
        if (bound) {
            openBeam();
            table()->duplicateRow(0);
        } else {
            table()->setFiles({std::make_shared<AsterFile>("comm", "a.comm", "D", 1)});
        }
        const QStringList recentBefore = recent();
        // An empty target means the study is still without a path, so the shown path compares with
        // an empty string.
        const QString targetPath = target.isEmpty() ? QString() : tmp->path() + "/" + target;

        if (chosen != "-")
            answerer->expect(chosen.isEmpty() ? ModalAnswerer::reject()
                                              : ModalAnswerer::chooseFile(tmp->path() + "/" + chosen));
        trigger(action);
        QCOMPARE(answerer->seen().size(), chosen == "-" ? 0 : 1); // never a closing question
        QCOMPARE(status(), expectedStatus.contains("%1") ? expectedStatus.arg(native(targetPath)) : expectedStatus);
        QCOMPARE(shownPath(), native(targetPath));
        // A save never rereads the table or changes its rows.
        QCOMPARE(table()->rowCount(), bound ? 3 : 1);
        if (written) {
            // The written file is read back on its own, and its file lines must equal the table's
            // rows: 3 when bound, 1 when not.
            QCOMPARE(ExportFile(native(targetPath).toStdString()).getFiles().size(), size_t(table()->rowCount()));
            QCOMPARE(recent().value(0), native(targetPath));
            // Relative file names now resolve where the study lives.
            QCOMPARE(table()->studyDir, QFileInfo(targetPath).path());
        } else {
            // Refused and cancelled saves leave moved empty and the recent list as before.
            QCOMPARE(QDir(tmp->path() + "/moved").entryList(QDir::Files), QStringList());
            QCOMPARE(recent(), recentBefore);
        }
    }

    // The ending is added before the dialog checks for a file of that name.
    void saveAsAsksBeforeReplacing_data()
    {
        QTest::addColumn<Answer>("answer");
        QTest::newRow("Yes") << Yes;
        QTest::newRow("No") << No;
    }

    void saveAsAsksBeforeReplacing()
    {
        QFETCH(Answer, answer);
        openBeam();
        const QString target = tmp->path() + "/newstudy.export";
        // The old bytes are compared after a No to show the file was left as it was.
        const QByteArray old = "P version 14.6\n";
        writeFile(target, old);

        // The typed name has no ending; the replace question names newstudy.export, showing the
        // ending was added first.
        answerer->expect(ModalAnswerer::chooseFile(tmp->path() + "/newstudy"));
        // The second box is the file dialog's own overwrite question, not the window's closing
        // question, so only its button is clicked.
        answerer->expect([answer](QWidget *w) {
            auto *box = qobject_cast<QMessageBox *>(w);
            QVERIFY2(box, "expected a QMessageBox");
            box->button(answer == Yes ? QMessageBox::Yes : QMessageBox::No)->click();
            // No leaves the file dialog open, as it was: cancel it.
            if (answer == No)
                QTimer::singleShot(0, [] {
                    // Once the overwrite box is gone, the active modal widget is the file dialog
                    // again; rejecting it ends Save as as if no file had been chosen.
                    if (auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget()))
                        dialog->reject();
                });
        });
        trigger("Save as");
        // Index 1: the file dialog is index 0 and the overwrite question follows it.
        QCOMPARE(answerer->seen().value(1).text, QString("newstudy.export already exists.\nDo you want to replace it?"));
        if (answer == Yes) {
            QCOMPARE(status(), "Study " + native(target) + " is saved");
            QCOMPARE(shownPath(), native(target));
            // Yes replaces the parameter-only file with the window's two rows.
            QCOMPARE(ExportFile(native(target).toStdString()).getFiles().size(), size_t(2));
        } else {
            QCOMPARE(status(), QString("No file selected"));
            QCOMPARE(shownPath(), native(studyPath));
            QFile file(target);
            QVERIFY(file.open(QIODevice::ReadOnly));
            QCOMPARE(file.readAll(), old);
        }
    }

    // Such a file still opens as an empty study under its path, but the status
    // says what it gave, and the recent studies do not take it.
    void openGivesNoStudy_data()
    {
        QTest::addColumn<QString>("road");
        QTest::addColumn<QString>("content"); // "empty", "other lines", "directory", "fifo", "too large", "too many file lines", "NUL in ...", "UTF-16", "Latin-1"
        QTest::addColumn<QString>("ending");

        QTest::newRow("Open, empty file") << "Open" << "empty" << " holds no study line";
        QTest::newRow("Open, other lines only") << "Open" << "other lines" << " holds no study line";
        QTest::newRow("ReOpen, emptied") << "ReOpen" << "empty" << " holds no study line";
        QTest::newRow("ReOpen, now a directory") << "ReOpen" << "directory" << " could not be read";
        QTest::newRow("recent study, directory") << "recent" << "directory" << " could not be read";
        QTest::newRow("command line, directory") << "command line" << "directory" << " could not be read";
        QTest::newRow("command line, other lines only")
            << "command line" << "other lines" << " holds no study line";
        // Refused from the path's kind or size, before anything is read.
        QTest::newRow("command line, FIFO") << "command line" << "fifo" << " could not be read";
        QTest::newRow("recent study, FIFO") << "recent" << "fifo" << " could not be read";
        QTest::newRow("ReOpen, now a FIFO") << "ReOpen" << "fifo" << " could not be read";
        QTest::newRow("Open, FIFO") << "Open" << "fifo" << " could not be read";
        // The limits in the status texts match ExportFile's maxFileSize and maxFileLines. The file
        // contents below sit one step past each limit.
        QTest::newRow("Open, too large") << "Open" << "too large" << " is larger than 4 MiB and was not read";
        QTest::newRow("command line, too large")
            << "command line" << "too large" << " is larger than 4 MiB and was not read";
        // A NUL inside a study line refuses the whole file, whether it falls in a file name or in
        // a parameter value.
        QTest::newRow("command line, NUL byte in a file name")
            << "command line" << "NUL in a name" << " holds a NUL byte in a study line and was not read";
        QTest::newRow("Open, NUL byte in a parameter")
            << "Open" << "NUL in a parameter" << " holds a NUL byte in a study line and was not read";
        QTest::newRow("Open, UTF-16") << "Open" << "UTF-16" << " is UTF-16 text and was not read";
        QTest::newRow("command line, Latin-1 file name")
            << "command line" << "Latin-1" << " holds study lines that are not UTF-8 text and was not read";
        // A recent entry goes through the same checks as an Open.
        QTest::newRow("recent study, too many file lines")
            << "recent" << "too many file lines" << " has more than 1000 file lines and was not read";
    }

    void openGivesNoStudy()
    {
        QFETCH(QString, road);
        QFETCH(QString, content);
        QFETCH(QString, ending);
        // ReOpen needs the bound study's own file, so that row rewrites beam.export; every other
        // road uses other.export.
        const QString path = road == "ReOpen" ? studyPath : tmp->path() + "/other.export";
        if (road == "ReOpen")
            openBeam();
        if (road == "recent") {
            // The recent file is written with this one path before the menu is opened, so the menu
            // lists it.
            QVERIFY(QDir().mkpath(QFileInfo(recentFile()).path()));
            writeFile(recentFile(), native(path).toUtf8());
        }
        // Removing the file first makes room for a directory or a FIFO of the same name.
        QFile::remove(path);
        if (content == "directory") {
            QVERIFY(QDir().mkdir(path));
        } else if (content == "fifo") {
#ifdef Q_OS_UNIX
            // A reader that opens a FIFO blocks until a writer opens it, so the path must be
            // refused by its kind before any read.
            QCOMPARE(mkfifo(QFile::encodeName(path).constData(), 0644), 0);
#else
            QSKIP("no FIFO by a file name here");
#endif
        } else if (content == "NUL in a name") {
            // The explicit length of 42 keeps the embedded NUL and every byte after it: 20 bytes
            // for the parameter line, then 11, the NUL, and 10.
            writeFile(path, QByteArray("P memory_limit 2048\nF comm beam\0.comm D 1\n", 42));
        } else if (content == "NUL in a parameter") {
            // The literal is split after \0 so the following digits are not read as part of an
            // octal escape; 17 + 1 + 3 + 21 makes the 42 bytes.
            writeFile(path, QByteArray("P memory_limit 20\0" "48\nF comm beam.comm D 1\n", 42));
        } else if (content == "UTF-16") {
            // A byte-order mark and CRLF line ends, the study text otherwise valid.
            writeFile(path, utf16("P memory_limit 2048\r\nF comm beam.comm D 1\r\n"));
        } else if (content == "Latin-1") {
            // The byte \xE9 alone is not valid UTF-8, so the file name in this line does not
            // decode.
            writeFile(path, "P memory_limit 2048\nF comm \xE9tude.comm D 1\n");
        } else if (content == "too many file lines") {
            // 1001 identical file lines, one past the 1000 the status text names.
            writeFile(path, QByteArray("F comm beam.comm D 1\n").repeated(1001));
        } else if (content == "too large") {
            // Sparse, and a study in its first line.
            writeFile(path, "P memory_limit 2048\n");
            // One byte past ExportFile::maxFileSize, so the size alone decides; the valid study
            // line at the start shows the content is not the reason.
            QVERIFY(QFile(path).resize(qint64(ExportFile::maxFileSize) + 1));
        } else {
            // The "other lines" are a comment, a line of prose and a P line, and the test expects
            // the window to take none of them as a study line.
            writeFile(path, content == "empty" ? QByteArray() : QByteArray("# notes\nFichier de test\nP mpi_nbnoeud 1\n"));
        }
        // Captured after the recent road has written its entry, so that road's list already holds
        // the path.
        const QStringList recentBefore = recent();

        // Each road reaches the same file: a file dialog, ReOpen with a Yes to closing, a
        // recent-study action, or the command-line entry.
        if (road == "Open") {
            answerer->expect(ModalAnswerer::chooseFile(path));
            trigger("&Open");
        } else if (road == "ReOpen") {
            answerer->expect(question(Yes));
            trigger("&ReOpen");
        } else if (road == "recent") {
            openFileMenu();
            // A recent-study action's text is the study's native path.
            trigger(native(path));
        } else {
            window->openCommandLineStudy({"tarvik", path});
        }
        QCOMPARE(status(), "Study " + native(path) + ending);
        QCOMPARE(shownPath(), native(path));
        QCOMPARE(table()->rowCount(), 0);
        QCOMPARE(parameter("memory_limit"), QString("1024"));
        QCOMPARE(recent(), recentBefore);
    }

    // What the window holds and Save writes opens again whole: the table takes
    // no more rows than a study is read with, however many parameter lines it has.
    void studyReadsBackWhole_data()
    {
        QTest::addColumn<int>("fileLines");
        QTest::addColumn<bool>("parameterLines"); // the 14 of a real study, or none

        // The rows are 491 file lines with parameter lines, then 999 and 1000, where 1000 equals
        // maxFileLines, so New and Copy meet the limit at different points.
        QTest::newRow("the largest real study") << 491 << true;
        QTest::newRow("a file line short of the limit") << 999 << true;
        QTest::newRow("at the limit, no parameter line") << 1000 << false;
    }

    void studyReadsBackWhole()
    {
        QFETCH(int, fileLines);
        QFETCH(bool, parameterLines);
        // At the limit, New and Copy each leave the count at limit and put the limit in the status
        // text.
        const int limit = int(ExportFile::maxFileLines);
        QByteArray content;
        // Thirteen P lines and one A line. memory_limit 3072 and time_limit 900 are checked after
        // the first read and after the reopen.
        if (parameterLines)
            content = "P actions make_etude\nP consbtc oui\nP debug nodebug\nP lang fr\n"
                      "P memory_limit 3072\nP mode interactif\nP mpi_nbcpu 1\nP nbmaxnook 5\n"
                      "P ncpus 1\nP soumbtc oui\nP testlist verification sequential submit\n"
                      "P time_limit 900\nP version stable\nA args --max_base=4000\n";
        for (int i = 0; i < fileLines; ++i)
            content += QString("F mail mesh/part_%1.mail D %2\n").arg(i).arg(20 + i % 60).toUtf8();
        writeFile(studyPath, content);
        window->openCommandLineStudy({"tarvik", studyPath});
        QCOMPARE(table()->rowCount(), fileLines);
        const QString memory = parameter("memory_limit");
        const QString time = parameter("time_limit");
        if (parameterLines)
            QCOMPARE(QStringList({memory, time}), QStringList({"3072", "900"}));

        // New, then Copy: each adds a row while the study has room for one.
        for (const QString tip : {"New", "Copy"}) {
            QAbstractButton *button = nullptr;
            // Buttons are found by tooltip. The last match is kept, and finding none fails the
            // test.
            for (QAbstractButton *b : window->findChildren<QAbstractButton *>())
                if (b->toolTip() == tip)
                    button = b;
            QVERIFY(button);
            const int rows = table()->rowCount();
            const QString statusBefore = status();
            QTest::mouseClick(button, Qt::LeftButton);
            // With 999 lines, New makes 1000 rows and leaves the status alone, then Copy is
            // refused with the limit in the status. With 491 lines both add a row.
            if (rows < limit) {
                QCOMPARE(table()->rowCount(), rows + 1);
                QCOMPARE(status(), statusBefore);
            } else {
                QCOMPARE(table()->rowCount(), limit);
                QCOMPARE(status(), QString("The study already has %1 files, the most a study can hold").arg(limit));
            }
        }
        // Each row as type|name|flags|unit, for example "mail|mesh/part_0.mail|D|20", so the
        // reread table must match field by field and in order.
        const auto rowsShown = [this] {
            QStringList rows;
            for (const auto &file : table()->getFiles())
                rows << QString::fromStdString(file->getType() + '|' + file->getName() + '|' + file->getFlags() + '|'
                                               + std::to_string(file->getUnit()));
            return rows;
        };
        const QStringList shown = rowsShown();

        // Save writes to the bound path without a dialog; ReOpen then rereads that file, with Yes
        // to the closing question.
        trigger("&Save");
        QCOMPARE(status(), "Study " + native(studyPath) + " is saved");
        answerer->expect(question(Yes));
        trigger("&ReOpen");
        QCOMPARE(status(), "Study " + native(studyPath) + " is reopen");
        QCOMPARE(rowsShown(), shown);
        QCOMPARE(parameter("memory_limit"), memory);
        QCOMPARE(parameter("time_limit"), time);
    }

    // Save writes only over a file that gave the study in the window: over
    // one that gave none it asks where to save, and the user may still choose it.
    void saveOverFileThatGaveNoStudy_data()
    {
        QTest::addColumn<QString>("content"); // "UTF-16", "Latin-1", "binary", "too large" or "NUL in a line"
        QTest::addColumn<QString>("answer");  // "cancel", "elsewhere" or "replace"

        QTest::newRow("UTF-16, cancelled") << "UTF-16" << "cancel";
        QTest::newRow("UTF-16, saved elsewhere") << "UTF-16" << "elsewhere";
        // A file that gave no study may still be chosen in the dialog, and then the dialog's own
        // overwrite question follows.
        QTest::newRow("binary, replaced when asked") << "binary" << "replace";
        QTest::newRow("too large, cancelled") << "too large" << "cancel";
        QTest::newRow("Latin-1, cancelled") << "Latin-1" << "cancel";
        QTest::newRow("NUL in a line, saved elsewhere") << "NUL in a line" << "elsewhere";
    }

    void saveOverFileThatGaveNoStudy()
    {
        QFETCH(QString, content);
        QFETCH(QString, answer);
        const QString path = tmp->path() + "/other.export";
        QByteArray bytes;
        if (content == "UTF-16") {
            bytes = utf16("P memory_limit 2048\r\nF comm beam.comm D 1\r\n");
        } else if (content == "Latin-1") {
            bytes = "P memory_limit 2048\nF comm \xE9tude.comm D 1\n";
        } else if (content == "binary") {
            // 3000 bytes from a fixed arithmetic sequence, not text.
            for (int i = 0; i < 3000; ++i)
                bytes += char((i * 131 + 7) % 251);
        } else if (content == "NUL in a line") {
            bytes = QByteArray("P memory_limit 2048\nF comm beam\0.comm D 1\n", 42);
        } else {
            bytes = "P memory_limit 2048\n";
        }
        writeFile(path, bytes);
        // After the resize, the expected bytes are read back, so the final compare covers the
        // zero-filled tail as well.
        if (content == "too large") {
            QVERIFY(QFile(path).resize(qint64(ExportFile::maxFileSize) + 1));
            QFile file(path);
            QVERIFY(file.open(QIODevice::ReadOnly));
            bytes = file.readAll();
        }
        // The path stays bound and shown even though no study was read, as openGivesNoStudy
        // checks.
        window->openCommandLineStudy({"tarvik", path});
        QCOMPARE(shownPath(), native(path));
        // One row gives Save a study to write.
        table()->setFiles({std::make_shared<AsterFile>("comm", "a.comm", "D", 1)});

        QString statusInDialog;
        // Wraps the answerer's file-dialog handlers to copy the status shown while the dialog is
        // up, before the save's own result replaces it. statusInDialog is captured by reference
        // and outlives every handler call.
        const auto choose = [this, &statusInDialog](const QString &chosen) {
            return [this, &statusInDialog, chosen](QWidget *w) {
                statusInDialog = status();
                if (chosen.isEmpty())
                    ModalAnswerer::reject()(w);
                else
                    ModalAnswerer::chooseFile(chosen)(w);
            };
        };
        const QString elsewhere = tmp->path() + "/elsewhere.export";
        if (answer == "cancel")
            answerer->expect(choose(QString()));
        else
            answerer->expect(choose(answer == "replace" ? path : elsewhere));
        if (answer == "replace")
            answerer->expect(ModalAnswerer::click(QMessageBox::Yes)); // the dialog's own question
        trigger("&Save");
        QCOMPARE(statusInDialog, "Study " + native(path) + " was not read from its file, so Save asks where to write it");
        // Replace adds the overwrite question to the file dialog, so the answerer sees two boxes.
        QCOMPARE(answerer->seen().size(), answer == "replace" ? 2 : 1);

        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        if (answer == "replace") {
            QCOMPARE(status(), "Study " + native(path) + " is saved");
            QCOMPARE(ExportFile(native(path).toStdString()).getFiles().size(), size_t(1));
            return;
        }
        // Cancel and elsewhere leave the original file byte for byte.
        QCOMPARE(file.readAll(), bytes);
        if (answer == "cancel") {
            QCOMPARE(status(), QString("No file selected"));
            QCOMPARE(shownPath(), native(path));
            return;
        }
        QCOMPARE(status(), "Study " + native(elsewhere) + " is saved");
        // The study is now bound to a file it was written to: Save writes there at once.
        table()->duplicateRow(0);
        // The second Save shows no dialog: the seen count stays at one from the first Save.
        trigger("&Save");
        QCOMPARE(answerer->seen().size(), 1);
        QCOMPARE(status(), "Study " + native(elsewhere) + " is saved");
        // Two rows, the duplicate included, show the second write went to elsewhere.export.
        QCOMPARE(ExportFile(native(elsewhere).toStdString()).getFiles().size(), size_t(2));
    }

    // Qt reads a name's bytes that are not UTF-8 as U+FFFD: such a text names
    // another file or none, so it is refused on every road, and no file is
    // ever made under it. A name that truly holds U+FFFD is its own.
    void undecodableNameIsRefused_data()
    {
        QTest::addColumn<QString>("road"); // "command line", "Save as" or "recent"
        QTest::addColumn<bool>("madeWithThatName"); // a file truly named with U+FFFD is there
        QTest::newRow("command line, Latin-1 name") << "command line" << false;
        QTest::newRow("Save as, typed") << "Save as" << false;
        QTest::newRow("recent study") << "recent" << false;
        QTest::newRow("command line, a name that holds U+FFFD") << "command line" << true;
    }

    void undecodableNameIsRefused()
    {
        QFETCH(QString, road);
        QFETCH(bool, madeWithThatName);
        // The name Qt makes from the Latin-1 bytes: U+FFFD followed by "tude.export".
        const QString mangled = tmp->path() + "/" + QChar(QChar::ReplacementCharacter) + "tude.export";
        const QByteArray study = "P memory_limit 2048\nF comm beam.comm D 1\n";
        // Only the last row has a file truly named this way, and that file then opens as a normal
        // one-row study.
        if (madeWithThatName)
            writeFile(mangled, study);
        QString argument = mangled;
        if (road == "command line" && !madeWithThatName) {
#ifdef Q_OS_UNIX
            // The study as a Western code page names it, and Qt's reading of that name.
            const QByteArray latin1 = QFile::encodeName(tmp->path()) + "/\xE9tude.export";
            QFile file;
            // A QFile named from a QString could not produce the lone undecodable byte, so the
            // file is made with fopen on the raw name and handed to QFile to write.
            QVERIFY(file.open(::fopen(latin1.constData(), "w"), QIODevice::WriteOnly, QFileDevice::AutoCloseHandle));
            file.write(study);
            file.close();
            // fromLocal8Bit reads the undecodable byte as U+FFFD, which the compare asserts, so
            // argument is what the window would receive from the command line.
            argument = QString::fromLocal8Bit(latin1);
            QCOMPARE(argument, mangled);
#else
            QSKIP("names are UTF-16 here: no bytes to misread");
#endif
        }
        if (road == "recent") {
            QVERIFY(QDir().mkpath(QFileInfo(recentFile()).path()));
            writeFile(recentFile(), native(mangled).toUtf8());
        }
        // The directory's entries are captured, so the last compare shows that no step made a file
        // under the misread name.
        const QStringList entries = QDir(tmp->path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
        const QStringList recentBefore = recent();

        if (road == "command line") {
            // For Save as, the mangled name is chosen in the dialog; for recent, it is the listed
            // action.
            window->openCommandLineStudy({"tarvik", argument});
        } else if (road == "Save as") {
            answerer->expect(ModalAnswerer::chooseFile(mangled));
            trigger("Save as");
        } else {
            openFileMenu();
            trigger(native(mangled));
        }
        if (madeWithThatName) {
            QCOMPARE(shownPath(), native(mangled));
            QCOMPARE(table()->rowCount(), 1);
            return;
        }
        // The refusal names the path and the reason; the window stays unbound and the recent list
        // stays as it was.
        QCOMPARE(status(), "Incorrect filename selected: " + native(mangled) + " is not UTF-8 text");
        QCOMPARE(shownPath(), QString());
        QCOMPARE(recent(), recentBefore);
        // Save then asks where to write; nothing is made under the misread name.
        answerer->expect(ModalAnswerer::reject());
        trigger("&Save");
        QCOMPARE(status(), QString("No file selected"));
        // Even the cancelled Save leaves the directory exactly as captured.
        QCOMPARE(QDir(tmp->path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), entries);
    }

    void failedSaveIsReported()
    {
        const QString dir = tmp->path() + "/gone";
        QVERIFY(QDir().mkdir(dir));
        const QString path = dir + "/beam.export";
        QVERIFY(QFile::copy(studyPath, path));
        window->openCommandLineStudy({"tarvik", path});
        // Opening put the path in the recent file; removing the file shows that a failed save adds
        // no entry.
        QVERIFY(QFile::remove(recentFile()));
        // The study's directory is deleted under the bound window, so Save has nowhere to create
        // the file.
        QVERIFY(QDir(dir).removeRecursively());

        trigger("&Save");
        QCOMPARE(status(), "Study " + native(path) + " is not saved");
        QVERIFY(!QFile::exists(path));
        QCOMPARE(recent(), QStringList());
    }

    void runningStudy_data()
    {
        QTest::addColumn<Answer>("closeAnswer");
        QTest::addColumn<Answer>("abortAnswer");
        QTest::addColumn<bool>("closed");
        QTest::addColumn<bool>("pythonEnds");

        // No stops at the closing question. After Yes, the abort question's answer decides only
        // whether the spawned python process ends; the study closes either way.
        QTest::newRow("No") << No << No << false << false;
        QTest::newRow("Yes, Abort declined") << Yes << No << true << false;
        QTest::newRow("Yes, Abort accepted") << Yes << Yes << true << true;
    }

    void runningStudy()
    {
        QFETCH(Answer, closeAnswer);
        QFETCH(Answer, abortAnswer);
        QFETCH(bool, closed);
        QFETCH(bool, pythonEnds);
        openBeam();
        // The solver's script names two processes to spawn and then a wait. ready() is polled
        // until both are reported, and the python pid is kept.
        TestSolver solver(tmp->path() + "/solver/9.9");
        solver.setScript({TestSolver::spawn("python", "python.exe"), TestSolver::spawn("tee", "tee.exe"),
                          TestSolver::waitForever()});
        RunLayout *run = window->getRunLayout();
        run->setRunScript(solver.runScript().toStdString());
        const QString runExport = tmp->path() + "/run.export";
        writeFile(runExport, "");
        // An empty run.export is enough to start the run; isRunning is checked at once.
        run->start(runExport);
        QVERIFY(run->isRunning());
        QTRY_VERIFY(solver.ready({{"python", "python.exe"}, {"tee", "tee.exe"}}));
        const qint64 python = solver.pids().value("python");

        answerer->expect(question(closeAnswer));
        // Only a Yes to closing leads to the second box, so its handler is queued only then.
        if (closeAnswer == Yes)
            answerer->expect(ModalAnswerer::click(abortAnswer == Yes ? QMessageBox::Yes : QMessageBox::No));
        trigger("&New");

        // While a run is going, the closing question has its own text and a critical icon, and the
        // window still owns it.
        verifySeenQuestion(0, "Study is running\n\nClose study anyway ?", QMessageBox::Critical);
        if (closeAnswer == Yes) {
            verifySeenQuestion(1, "Kill all python aster processes ?", QMessageBox::Warning);
            // The abort box has an empty title.
            QCOMPARE(answerer->seen().value(1).title, QString());
        }
        QCOMPARE(status(), closed ? "Study " + native(studyPath) + " is closed" : QString("operation aborted"));
        QCOMPARE(shownPath(), closed ? QString() : native(studyPath));
        // An accepted abort ends python, which is polled for because ending takes time; a declined
        // one leaves it alive.
        if (pythonEnds)
            QTRY_VERIFY(!TestSolver::isAlive(python));
        else
            QVERIFY(TestSolver::isAlive(python));
        QVERIFY(run->isRunning()); // closing the study never ends the run by itself

        // killRun ends the run before cleanup deletes the window.
        run->killRun();
        QVERIFY(!run->isRunning());
    }

    void recentStudy()
    {
        const QString gone = tmp->path() + "/gone.export";
        // Written without a trailing newline; recent() reads it either way.
        writeFile(recentFile(), (native(gone) + "\n" + native(studyPath)).toUtf8());
        openFileMenu();
        trigger(native(gone));
        QCOMPARE(status(), QString("File does not exist"));
        QCOMPARE(shownPath(), QString());

        // An empty study goes without a question, and the open adds no status text of its own.
        trigger(native(studyPath));
        QVERIFY(answerer->seen().isEmpty());
        // The status still holds the earlier refusal's text.
        QCOMPARE(status(), QString("File does not exist"));
        QCOMPARE(shownPath(), native(studyPath));
        QCOMPARE(table()->rowCount(), 2);
        QCOMPARE(table()->studyDir, tmp->path());
        // Opening moves beam.export first.
        QCOMPARE(recent(), (QStringList{native(studyPath), native(gone)})); // the missing one stays

        // Over a bound study, the closing text names the study that went.
        openFileMenu();
        answerer->expect(question(Yes));
        trigger(native(studyPath));
        QCOMPARE(status(), "Study " + native(studyPath) + " is closed");
        QCOMPARE(table()->rowCount(), 2);

        // A path holding "&" is listed as it is and opens that study.
        const QString ampersand = tmp->path() + "/a&b dir/beam.export";
        QVERIFY(QDir().mkdir(tmp->path() + "/a&b dir"));
        QVERIFY(QFile::copy(studyPath, ampersand));
        // The recent file now holds only the path with the ampersand.
        writeFile(recentFile(), native(ampersand).toUtf8());
        openFileMenu();
        QAction *listed = nullptr;
        // iconText drops mnemonic markers, so a path whose ampersand was doubled for the menu
        // still compares as written.
        for (QAction *action : fileMenu()->actions())
            if (action->iconText() == native(ampersand))
                listed = action;
        QVERIFY2(listed, "the recent study is not shown as its path");
        answerer->expect(question(Yes));
        listed->trigger();
        QCOMPARE(shownPath(), native(ampersand));
        QCOMPARE(table()->studyDir, tmp->path() + "/a&b dir");
    }

    void commandLine_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("expectedPath"); // relative to the temporary directory; empty: none
        QTest::addColumn<QString>("expectedStatus"); // %1: the study's shown path
        QTest::addColumn<int>("rows");

        // No argument binds nothing and shows no status bar.
        QTest::newRow("no argument") << QStringList{"tarvik"} << "" << "" << 0;
        // Relative names resolve against the current directory at the call, which commandLine sets
        // to the temporary directory.
        QTest::newRow("relative name") << QStringList{"tarvik", "beam.export"} << "beam.export" << "" << 2;
        QTest::newRow("absolute name") << QStringList{"tarvik", "%1/beam.export"} << "beam.export" << "" << 2;
        // A missing file with the right ending still binds and is added to the recent list, so
        // Save can create it later.
        QTest::newRow("missing file") << QStringList{"tarvik", "%1/none.export"} << "none.export"
                                      << "Study %1 does not exist yet: Save creates it" << 0;
        QTest::newRow("missing file, relative name")
            << QStringList{"tarvik", "new.export"} << "new.export" << "Study %1 does not exist yet: Save creates it" << 0;
        QTest::newRow("other ending") << QStringList{"tarvik", "notes.txt"} << ""
                                      << "Incorrect filename selected" << 0;
        // upper.EXPORT exists, made by commandLine itself, so only its ending refuses it.
        QTest::newRow("upper-case ending") << QStringList{"tarvik", "upper.EXPORT"} << ""
                                           << "Incorrect filename selected" << 0;
        // Only the first argument after the program name is read.
        QTest::newRow("second argument ignored")
            << QStringList{"tarvik", "beam.export", "notes.txt"} << "beam.export" << "" << 2;
        QTest::newRow("only the first counts")
            << QStringList{"tarvik", "notes.txt", "beam.export"} << "" << "Incorrect filename selected" << 0;
    }

    void commandLine()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, expectedPath);
        QFETCH(QString, expectedStatus);
        QFETCH(int, rows);
        // %1 becomes the temporary directory, which makes the absolute-path rows.
        for (QString &argument : arguments)
            argument.replace("%1", tmp->path());
        writeFile(tmp->path() + "/upper.EXPORT", "F comm x.comm D 1\n");
        const QString previous = QDir::currentPath();
        // The current directory is restored right after the call, before any check can return
        // early.
        QVERIFY(QDir::setCurrent(tmp->path()));
        window->openCommandLineStudy(arguments);
        QDir::setCurrent(previous);

        const QString path = expectedPath.isEmpty() ? QString() : native(tmp->path() + "/" + expectedPath);
        QCOMPARE(shownPath(), path);
        QCOMPARE(status(), QString(expectedStatus).replace("%1", path));
        // A status bar exists only when a status was set.
        QCOMPARE(hasStatusBar(), !expectedStatus.isEmpty());
        QCOMPARE(table()->rowCount(), rows);
        // Every bound path, even a missing file, lands in the recent list; refused names do not.
        QCOMPARE(recent(), path.isEmpty() ? QStringList() : QStringList{path});
        QVERIFY(answerer->seen().isEmpty());
    }
};

TARVIK_TEST_MAIN(TestLifecycle)
#include "tst_lifecycle.moc"
