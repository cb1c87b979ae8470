/*
 * Drives the parameter grid and its value editor through Qt Test, checking both what the user sees
 * and the name=value parameters the grid hands back. initTestCase builds one grid host before any
 * version entry exists and a second after creating three entries beside the program's directory,
 * each with an empty run script, so the version tests can compare the two. It also opens a window
 * that holds a standalone value editor and a neighbour for Tab to move to. Tests reach cells
 * through Grid, and most reset or overwrite the shared host grid first, since every test uses the
 * same one. cleanupTestCase destroys the widgets and then removes the entries.
 */
#include "TestMain.h"

#include "AsterParameter.h"
#include "CpuCount.h"
#include "ParametersLayout.h"
#include "ValueLineEdit.h"

#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include <memory>

namespace {

using Parameters = std::deque<std::shared_ptr<AsterParameter>>;

// Version entries laid beside the test program's own directory; only the
// numeric ones are versions.
const QStringList versionEntries = {"15.4", "14.6", "stable"};

// Leaves the focused editor as the user does.
enum class Leave { Tab, Return, Enter };

// The cells of the grid, found through the layout as the window shows them.
struct Grid
{
    // Holds the layout without owning it; the widgets and the layout belong to a GridHost.
    explicit Grid(ParametersLayout *grid) : layout(grid) {}

    // Returns null both when the position is empty and when the widget there is not a T, so
    // gridRows can use a null result to tell the plain args line edit from a ValueLineEdit.
    template <class T> T *cell(int row, int column) const
    {
        QLayoutItem *item = layout->itemAtPosition(row, column);
        return item ? qobject_cast<T *>(item->widget()) : nullptr;
    }
    // Rows follow the label order that gridRows checks, with every editor in column 1.
    ValueLineEdit *memory() const { return cell<ValueLineEdit>(0, 1); }
    ValueLineEdit *time() const { return cell<ValueLineEdit>(1, 1); }
    QComboBox *version() const { return cell<QComboBox>(2, 1); }
    QComboBox *nbcpu() const { return cell<QComboBox>(3, 1); }
    QComboBox *nbmpi() const { return cell<QComboBox>(4, 1); }
    QLineEdit *args() const { return cell<QLineEdit>(5, 1); }

    ParametersLayout *layout;
};

// A widget that owns a grid's widgets, as the main window's dock does.
struct GridHost
{
    // The layout starts without a parent; addLayout gives it to the outer layout, which belongs to
    // the widget, so destroying the widget also destroys the layout and its cells, and only the
    // widget needs a unique_ptr.
    GridHost() : widget(new QWidget), layout(new ParametersLayout)
    {
        auto *outer = new QHBoxLayout(widget.get());
        outer->addLayout(layout);
        // The tests rely on the version list being filled while the host is built: bare and host
        // differ only in whether the entries existed at that moment.
        layout->reset();
    }
    std::unique_ptr<QWidget> widget;
    // Not owned here; it lives as long as widget does.
    ParametersLayout *layout;
};

QStringList texts(const Parameters &parameters)
{
    // Keeps the parameters' order, so a whole list can be compared with one QCOMPARE.
    QStringList result;
    for (const auto &parameter : parameters)
        result << QString::fromStdString(parameter->getName() + "=" + parameter->getValue());
    return result;
}

// "name=value" pairs into a parameter list, as read from an export file.
Parameters parameterList(const QStringList &pairs)
{
    Parameters result;
    for (const QString &pair : pairs) {
        // Splits at the first '=', so the value may itself contain '=' and "time_limit=" gives an
        // empty value.
        const int equals = pair.indexOf('=');
        result.push_back(std::make_shared<AsterParameter>(pair.left(equals).toStdString(),
                                                          pair.mid(equals + 1).toStdString()));
    }
    return result;
}

std::string utf8(const QString &text)
{
    // Passes the explicit UTF-8 bytes, which argsKeepOneLine needs for separators such as U+2028
    // set from a study.
    return text.toUtf8().toStdString();
}

} // namespace

// QFETCH can read a column of type Leave only once it is a registered metatype.
Q_DECLARE_METATYPE(Leave)

class ParametersTest : public QObject
{
    Q_OBJECT

private:
    // The parent of the test program's directory: the entries are created there, and
    // versionsBesideProgram expects the run script paths to start with it.
    QString scanDirectory() const;
    // Runs before anything is created and again at the end, so a missing entry is not an error.
    void removeVersions() const;
    // Gives the editor the keyboard focus and replaces its text by typing.
    void typeInto(QLineEdit *editor, const QString &text);

    std::unique_ptr<GridHost> bare; // built while no version exists
    std::unique_ptr<GridHost> host; // built with the versions in place

    // An editor with a neighbour that the Tab key moves to.
    std::unique_ptr<QWidget> editorWindow;
    // Owned by editorWindow through its layout once it has been added.
    ValueLineEdit *editor = nullptr;

private slots:
    void initTestCase();
    void cleanupTestCase();

    void leavingEditorKeepsOnlyPositiveNumbers_data();
    void leavingEditorKeepsOnlyPositiveNumbers();
    void lastValidValueComesBack();
    void setValueValidatesAtOnce();

    void gridRows();
    void parametersAfterReset();
    void parametersAsShown_data();
    void parametersAsShown();
    void setParameters_data();
    void setParameters();
    void argsKeepOneLine_data();
    void argsKeepOneLine();

    void versionsBesideProgram();
    void noVersionFound();
};

QString ParametersTest::scanDirectory() const
{
    QDir parent(QCoreApplication::applicationDirPath());
    parent.cdUp();
    return parent.absolutePath();
}

void ParametersTest::removeVersions() const
{
    for (const QString &name : versionEntries)
        QDir(scanDirectory() + "/" + name).removeRecursively();
}

void ParametersTest::typeInto(QLineEdit *lineEdit, const QString &text)
{
    // Focus is checked first because the later tests judge the editor partly by whether it loses
    // focus.
    lineEdit->setFocus();
    QVERIFY(lineEdit->hasFocus());
    // Ctrl+A and Backspace clear whatever the previous row left, so the typed text replaces the
    // old one instead of being appended to it.
    QTest::keyClick(lineEdit, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(lineEdit, Qt::Key_Backspace);
    QTest::keyClicks(lineEdit, text);
    QCOMPARE(lineEdit->text(), text);
}

void ParametersTest::initTestCase()
{
    // Leftovers of an interrupted run would hide the no-version case.
    removeVersions();
    // Built before any entry exists, so noVersionFound sees an empty version list.
    bare = std::make_unique<GridHost>();

    // "stable" gets a run script too, so the versions test can show that only numeric names become
    // versions.
    for (const QString &name : versionEntries) {
        QVERIFY(QDir().mkpath(scanDirectory() + "/" + name + "/bin"));
        QFile script(scanDirectory() + "/" + name + "/bin/run_aster.bat");
        // Opening for writing creates the empty file; QFile closes it when it goes out of scope.
        QVERIFY(script.open(QIODevice::WriteOnly));
    }
    host = std::make_unique<GridHost>();

    editorWindow = std::make_unique<QWidget>();
    auto *column = new QVBoxLayout(editorWindow.get());
    // 1024 is the default that every invalid row of leavingEditorKeepsOnlyPositiveNumbers falls
    // back to.
    editor = new ValueLineEdit(1024.0);
    column->addWidget(editor);
    // The neighbour gives Tab somewhere to go, so leaving by Tab really takes the focus away from
    // the editor.
    column->addWidget(new QLineEdit);
    editorWindow->show();
    // setFocus only gives keyboard focus inside the active window, so without this the check in
    // typeInto would fail.
    QApplication::setActiveWindow(editorWindow.get());
    QVERIFY(QTest::qWaitForWindowActive(editorWindow.get()));
}

void ParametersTest::cleanupTestCase()
{
    editorWindow.reset();
    host.reset();
    bare.reset();
    removeVersions();
}

// The test expects a text that is not a finite number above zero to be replaced by the last valid
// value (here the default), a valid text to stay exactly as typed, and the tool tip to show the
// same text.
void ParametersTest::leavingEditorKeepsOnlyPositiveNumbers_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<Leave>("leave");
    QTest::addColumn<QString>("shown");

    QTest::newRow("zero") << "0" << Leave::Tab << "1024";
    QTest::newRow("negative") << "-5" << Leave::Tab << "1024";
    QTest::newRow("word") << "abc" << Leave::Tab << "1024";
    QTest::newRow("decimal comma") << "1,5" << Leave::Tab << "1024";
    QTest::newRow("empty") << "" << Leave::Tab << "1024";
    QTest::newRow("not a number") << "nan" << Leave::Tab << "1024";
    QTest::newRow("infinity") << "inf" << Leave::Tab << "1024";
    // Reading 1e999 overflows a double to infinity, so it is rejected just as inf is.
    QTest::newRow("beyond the double range") << "1e999" << Leave::Tab << "1024";
    QTest::newRow("infinity, Return") << "+inf" << Leave::Return << "1024";
    QTest::newRow("exponent kept as typed") << "1e3" << Leave::Tab << "1e3";
    QTest::newRow("decimal point kept as typed") << "2048.0" << Leave::Tab << "2048.0";
    QTest::newRow("small positive") << "0.001" << Leave::Tab << "0.001";
    QTest::newRow("word, Return") << "abc" << Leave::Return << "1024";
    QTest::newRow("number, Return") << "512" << Leave::Return << "512";
    QTest::newRow("zero, Enter") << "0" << Leave::Enter << "1024";
}

void ParametersTest::leavingEditorKeepsOnlyPositiveNumbers()
{
    QFETCH(QString, typed);
    QFETCH(Leave, leave);
    QFETCH(QString, shown);

    // Without the reset, an earlier row's valid value would become the fallback instead of 1024.
    editor->resetToDefault();
    typeInto(editor, typed);
    // Return and Enter are separate keys (the main keyboard and the keypad), so both are tried.
    const Qt::Key key = leave == Leave::Tab      ? Qt::Key_Tab
                        : leave == Leave::Return ? Qt::Key_Return
                                                 : Qt::Key_Enter;
    QTest::keyClick(editor, key);

    // The editor must give up its focus whichever key is used, not only Tab.
    QVERIFY(!editor->hasFocus());
    QCOMPARE(editor->text(), shown);
    QCOMPARE(editor->toolTip(), shown);
}

// The fallback follows the last accepted text: once 2048 is accepted, "abc" gives 2048 back rather
// than the default.
void ParametersTest::lastValidValueComesBack()
{
    editor->resetToDefault();
    typeInto(editor, "2048");
    QTest::keyClick(editor, Qt::Key_Tab);
    QCOMPARE(editor->toolTip(), QString("2048"));

    typeInto(editor, "abc");
    QTest::keyClick(editor, Qt::Key_Tab);
    QCOMPARE(editor->text(), QString("2048"));
}

void ParametersTest::setValueValidatesAtOnce()
{
    ValueLineEdit fresh(900.0);
    // Nothing valid yet: an invalid text falls back to the empty tool tip.
    fresh.setValue("abc");
    QCOMPARE(fresh.text(), QString());

    // The default is shown as "900", without a decimal part, in both the text and the tool tip.
    fresh.resetToDefault();
    QCOMPARE(fresh.text(), QString("900"));
    QCOMPARE(fresh.toolTip(), QString("900"));
    // setValue checks the text as soon as it is set, with no change of focus needed: "0" and "-1"
    // give back the last valid value.
    fresh.setValue("0");
    QCOMPARE(fresh.text(), QString("900"));
    fresh.setValue("3600");
    QCOMPARE(fresh.toolTip(), QString("3600"));
    fresh.setValue("-1");
    QCOMPARE(fresh.text(), QString("3600"));
}

void ParametersTest::gridRows()
{
    const Grid grid(host->layout);
    QStringList labels;
    // Each row has its label in column 0, so rowCount also proves that there are exactly six rows.
    for (int row = 0; row < grid.layout->rowCount(); ++row)
        labels << grid.cell<QLabel>(row, 0)->text();
    QCOMPARE(labels, QStringList({"Total memory", "Time", "Version", "nbcpu", "nbmpi", "args"}));
    QVERIFY(grid.memory() && grid.time() && grid.version() && grid.nbcpu() && grid.nbmpi()
            && grid.args());
    // cell returns null here because the cast fails, showing that args is a plain QLineEdit.
    QVERIFY(!grid.cell<ValueLineEdit>(5, 1)); // args is a plain line edit

    QStringList counts;
    // Both count boxes are expected to offer "1" up to the hardware thread count, in ascending
    // order.
    for (int i = 1; i <= getCpuCount(); ++i)
        counts << QString::number(i);
    for (QComboBox *comboBox : {grid.nbcpu(), grid.nbmpi()}) {
        QStringList items;
        for (int i = 0; i < comboBox->count(); ++i)
            items << comboBox->itemText(i);
        QCOMPARE(items, counts);
    }
}

void ParametersTest::parametersAfterReset()
{
    // Selecting index 1 in the count boxes needs at least two items, which means two hardware
    // threads.
    if (getCpuCount() < 2)
        QSKIP("needs two hardware threads");
    const Grid grid(host->layout);
    grid.memory()->setValue("4096");
    grid.time()->setValue("60");
    grid.version()->setCurrentIndex(1);
    grid.nbcpu()->setCurrentIndex(1);
    grid.nbmpi()->setCurrentIndex(1);
    grid.args()->setText("-v");

    // The expected list has no args entry (args is empty after the reset) and no version entry at
    // all.
    grid.layout->reset();

    // The test expects actions first and mode last, with the editable fields in between, in row
    // order.
    QCOMPARE(texts(grid.layout->getParameters()),
             QStringList({"actions=make_etude", "memory_limit=1024", "time_limit=900", "ncpus=1",
                          "mpi_nbcpu=1", "mode=interactif"}));
    QCOMPARE(grid.memory()->toolTip(), QString("1024"));
    QCOMPARE(grid.time()->toolTip(), QString("900"));
    QCOMPARE(grid.version()->currentIndex(), 0);
    QCOMPARE(grid.args()->text(), QString());
}

// Both the memory and the args text are passed on verbatim: args is written whenever it is not
// empty, even when it holds only a blank.
void ParametersTest::parametersAsShown_data()
{
    QTest::addColumn<QString>("memory");
    QTest::addColumn<QString>("args");
    QTest::addColumn<QStringList>("expected");

    const QString head = "actions=make_etude";
    QTest::newRow("no args") << "2048" << ""
                             << QStringList({head, "memory_limit=2048", "time_limit=900", "ncpus=1",
                                             "mpi_nbcpu=1", "mode=interactif"});
    QTest::newRow("blank args written") << "2048" << " "
                                        << QStringList({head, "memory_limit=2048",
                                                        "time_limit=900", "ncpus=1", "mpi_nbcpu=1",
                                                        "args= ", "mode=interactif"});
    QTest::newRow("nothing trimmed or reformatted")
        << " 1e3 " << " -max_base 5000 "
        << QStringList({head, "memory_limit= 1e3 ", "time_limit=900", "ncpus=1", "mpi_nbcpu=1",
                        "args= -max_base 5000 ", "mode=interactif"});
}

void ParametersTest::parametersAsShown()
{
    QFETCH(QString, memory);
    QFETCH(QString, args);
    QFETCH(QStringList, expected);
    // The expected "ncpus=1" needs at least one item in each count box.
    if (getCpuCount() < 1)
        QSKIP("needs a hardware thread count");

    const Grid grid(host->layout);
    // The reset clears what earlier tests left in the shared grid before this row's values are
    // set.
    grid.layout->reset();
    grid.memory()->setValue(memory);
    grid.args()->setText(args);

    QCOMPARE(texts(grid.layout->getParameters()), expected);
    // Collecting the values changes no editor.
    QCOMPARE(grid.memory()->text(), memory);
    QCOMPARE(grid.args()->text(), args);
}

void ParametersTest::setParameters_data()
{
    QTest::addColumn<QStringList>("list");
    QTest::addColumn<QString>("memory");
    QTest::addColumn<QString>("time");
    QTest::addColumn<QString>("ncpus");
    QTest::addColumn<QString>("mpi");
    QTest::addColumn<QString>("args");

    // last is the highest count on offer; beyond matches no item, and "01" does not match the item
    // "1" as text, so both count boxes fall back to 1.
    const QString last = QString::number(getCpuCount());
    const QString beyond = QString::number(getCpuCount() + 1);

    QTest::newRow("empty list") << QStringList() << "1024" << "900" << "1" << "1" << "";
    QTest::newRow("canonical names")
        << QStringList({"memory_limit=2048", "time_limit=3600", "ncpus=" + last, "mpi_nbcpu=" + last,
                        "args=-v x"})
        << "2048" << "3600" << last << last << "-v x";
    // Each alias feeds its field, though the memory value is not shown as given: 256 becomes 2048.
    QTest::newRow("aliases") << QStringList({"memjeveux=256", "tpmax=60"}) << "2048" << "60" << "1"
                             << "1" << "";
    QTest::newRow("unmatched processor counts")
        << QStringList({"ncpus=" + beyond, "mpi_nbcpu=01"}) << "1024" << "900" << "1" << "1" << "";
    QTest::newRow("invalid memory and time keep the defaults")
        << QStringList({"memory_limit=0", "time_limit=abc"}) << "1024" << "900" << "1" << "1" << "";
    QTest::newRow("infinite memory and time keep the defaults")
        << QStringList({"memory_limit=inf", "time_limit=1e999"}) << "1024" << "900" << "1" << "1" << "";
    // A later invalid entry does not undo an earlier valid one, and an empty value counts as
    // invalid.
    QTest::newRow("invalid value keeps an earlier valid one")
        << QStringList({"memory_limit=2048", "memory_limit=-1", "time_limit=60", "time_limit="})
        << "2048" << "60" << "1" << "1" << "";
    QTest::newRow("later entry wins")
        << QStringList({"time_limit=100", "time_limit=200", "args=a", "args=b"}) << "1024" << "200"
        << "1" << "1" << "b";
    QTest::newRow("blank args kept") << QStringList({"args=  "}) << "1024" << "900" << "1" << "1"
                                     << "  ";
    // Only exact lower-case names are read: "Ncpus" and "nbcpu" change nothing, and a version
    // named in the list is never chosen.
    QTest::newRow("version, actions, mode and unknown names ignored")
        << QStringList({"version=14.6", "actions=astout", "mode=batch", "nbcpu=4", "Ncpus=2"})
        << "1024" << "900" << "1" << "1" << "";
}

void ParametersTest::setParameters()
{
    QFETCH(QStringList, list);
    QFETCH(QString, memory);
    QFETCH(QString, time);
    QFETCH(QString, ncpus);
    QFETCH(QString, mpi);
    QFETCH(QString, args);
    // Setting index 1 in the count boxes below needs two hardware threads.
    if (getCpuCount() < 2)
        QSKIP("needs two hardware threads");

    // Whatever the previous study left must not survive.
    const Grid grid(host->layout);
    grid.memory()->setValue("4096");
    grid.time()->setValue("30");
    grid.version()->setCurrentIndex(1);
    grid.nbcpu()->setCurrentIndex(1);
    grid.nbmpi()->setCurrentIndex(1);
    grid.args()->setText("old");

    // The expected columns show that a field missing from the list returns to its default rather
    // than keeping the value set above.
    grid.layout->setParameters(parameterList(list));

    QCOMPARE(grid.memory()->text(), memory);
    QCOMPARE(grid.time()->text(), time);
    QCOMPARE(grid.nbcpu()->currentText(), ncpus);
    QCOMPARE(grid.nbmpi()->currentText(), mpi);
    QCOMPARE(grid.args()->text(), args);
    QCOMPARE(grid.version()->currentIndex(), 0);
}

void ParametersTest::argsKeepOneLine_data()
{
    QTest::addColumn<QString>("how"); // "paste", "input method" or "study" (setParameters)
    QTest::addColumn<QString>("entered");
    QTest::addColumn<QString>("shown");

    QTest::newRow("pasted LF") << "paste" << "-a\n-b" << "-a -b";
    // CR LF becomes a single blank, and a trailing line end still leaves a trailing blank.
    QTest::newRow("pasted CR LF, one blank each") << "paste" << "-a\r\n-b\r\n" << "-a -b ";
    QTest::newRow("entered separators")
        << "input method" << QString::fromUtf8("x\ry\u2028z\u2029w\x0bv\x0cu\u0085t")
        << "x y z w v u t";
    // A tab is not treated as a line end and is kept as it is.
    QTest::newRow("tab kept") << "paste" << "-a\t-b" << "-a\t-b";
    QTest::newRow("set from a study") << "study" << "-a\n-b" << "-a -b";
}

void ParametersTest::argsKeepOneLine()
{
    QFETCH(QString, how);
    QFETCH(QString, entered);
    QFETCH(QString, shown);
    const Grid grid(host->layout);
    grid.layout->reset();
    QLineEdit *args = grid.args();

    // Three routes into args: a study's parameter list, a Ctrl+V paste from the clipboard, and a
    // commit from an input method.
    if (how == "study") {
        Parameters list{std::make_shared<AsterParameter>("args", utf8(entered))};
        grid.layout->setParameters(list);
    } else if (how == "paste") {
        QApplication::clipboard()->setText(entered);
        QTest::keyClick(args, Qt::Key_V, Qt::ControlModifier);
    } else {
        // A QInputMethodEvent that carries only a commit string inserts text as an input method
        // would, which is a separate route from paste.
        QInputMethodEvent input;
        input.setCommitString(entered);
        QApplication::sendEvent(args, &input);
    }

    // Blanks as the text comes in, with the cursor after it.
    QCOMPARE(args->text(), shown);
    // The cursor must end after the whole text, as after ordinary typing.
    QCOMPARE(args->cursorPosition(), shown.size());
    // The written parameter carries the blanked text, not the text as entered.
    QVERIFY(texts(grid.layout->getParameters()).contains("args=" + shown));
}

void ParametersTest::versionsBesideProgram()
{
    const Grid grid(host->layout);
    QStringList names;
    for (int i = 0; i < grid.version()->count(); ++i)
        names << grid.version()->itemText(i);
    // "stable" is left out and the versions are listed in ascending order, whatever order they
    // were created in.
    QCOMPARE(names, QStringList({"14.6", "15.4"}));

    // Each item hands over its own version's run script.
    for (int i = 0; i < grid.version()->count(); ++i) {
        grid.version()->setCurrentIndex(i);
        // The run script is expected in native separators and must exist on disk.
        const QString script = QDir::toNativeSeparators(
            scanDirectory() + "/" + grid.version()->itemText(i) + "/bin/run_aster.bat");
        QCOMPARE(QString::fromStdString(grid.layout->getRunScript()), script);
        QVERIFY(QFile::exists(script));
    }

    // An empty list brings the version back to the first item.
    grid.layout->setParameters({});
    QCOMPARE(grid.version()->currentIndex(), 0);
}

void ParametersTest::noVersionFound()
{
    // The entries exist on disk by now; bare still lists none because it was built before they
    // were made.
    const Grid grid(bare->layout);
    QCOMPARE(grid.version()->count(), 0);
    // An empty combo box has current index -1, and the run script is then an empty string.
    QCOMPARE(grid.version()->currentIndex(), -1);
    QCOMPARE(grid.layout->getRunScript(), std::string());

    // The rest of the grid works as usual.
    grid.layout->setParameters(parameterList({"memory_limit=2048", "version=15.4"}));
    // A version named in the list selects nothing when there is no version to choose from.
    QCOMPARE(grid.version()->currentIndex(), -1);
    QCOMPARE(grid.layout->getRunScript(), std::string());
    QVERIFY(texts(grid.layout->getParameters()).contains("memory_limit=2048"));
}

TARVIK_TEST_MAIN(ParametersTest)
#include "tst_parameters.moc"
