#include "FilesTableWidget.h"

#include "AsterFile.h"
#include "AsterTables.h"
#include "ComboBoxWheelFilter.h"
#include "Desktop.h"
#include "ExportFile.h"
#include "FileUnitComboBox.h"
#include "MainWindow.h"
#include "Paths.h"
#include "SingleLineValidator.h"
#include "UnitText.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCursor>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QStyledItemDelegate>

#include <set>
#include <string>

namespace {

enum Column { TypeColumn = 0, NameColumn = 1, UnitColumn = 2, DColumn = 3, RColumn = 4, CColumn = 5 };

// A name is one field of one export-file line, so it never holds a line break,
// whichever road its text comes by: the cell's editor, "Select file", a filled row.
class NameItem : public QTableWidgetItem
{
public:
    using QTableWidgetItem::QTableWidgetItem;

    void setData(int role, const QVariant &value) override
    {
        if ((role == Qt::DisplayRole || role == Qt::EditRole) && value.userType() == QMetaType::QString)
            QTableWidgetItem::setData(role, SingleLineValidator::joinLines(value.toString()));
        else
            QTableWidgetItem::setData(role, value);
    }
};

// The name cell's editor shows a pasted line break as the blank it becomes.
class NameDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                          const QModelIndex &index) const override
    {
        QWidget *editor = QStyledItemDelegate::createEditor(parent, option, index);
        if (auto *lineEdit = qobject_cast<QLineEdit *>(editor))
            lineEdit->setValidator(new SingleLineValidator(lineEdit));
        return editor;
    }
};

// One row's cells. A row is made and filled before the table gets it:
// unchecking a check box that has a parent scans every button under that
// parent, which in a long table is every row's.
struct RowCells
{
    QComboBox *typeBox = nullptr;
    QTableWidgetItem *nameItem = nullptr;
    FileUnitComboBox *unitBox = nullptr;
    QCheckBox *flagBoxes[3] = {}; // D, R, C
};

RowCells newRowCells(ComboBoxWheelFilter *wheelFilter)
{
    RowCells cells;
    cells.typeBox = new QComboBox();
    for (const std::string &name : fileTypeNames)
        cells.typeBox->addItem(QString::fromStdString(name));
    wheelFilter->watch(cells.typeBox);

    cells.nameItem = new NameItem(QString());

    auto *unitBox = new FileUnitComboBox();
    wheelFilter->watch(unitBox);
    for (int unit : FilesTableWidget::unitChoices())
        unitBox->addItem(QString::number(unit));
    unitBox->setUnit(1);
    cells.unitBox = unitBox;

    // Connected after filling, so the filling does not reach the unit box.
    QObject::connect(cells.typeBox, SIGNAL(currentIndexChanged(int)), unitBox,
                     SLOT(handleFileTypeIndexChange(int)));

    for (QCheckBox *&box : cells.flagBoxes)
        box = new QCheckBox();
    cells.flagBoxes[0]->setChecked(true);
    return cells;
}

RowCells rowCells(const QTableWidget *table, int row)
{
    RowCells cells;
    cells.typeBox = qobject_cast<QComboBox *>(table->cellWidget(row, TypeColumn));
    cells.nameItem = table->item(row, NameColumn);
    cells.unitBox = qobject_cast<FileUnitComboBox *>(table->cellWidget(row, UnitColumn));
    for (int i = 0; i < 3; ++i)
        cells.flagBoxes[i] = qobject_cast<QCheckBox *>(table->cellWidget(row, DColumn + i));
    return cells;
}

void fillRowCells(const RowCells &cells, const AsterFile &file)
{
    if (cells.typeBox)
        cells.typeBox->setCurrentText(QString::fromStdString(file.getType()));
    if (cells.nameItem)
        cells.nameItem->setText(QString::fromStdString(file.getName()));
    // After the type: the entry's own unit wins over the type's default.
    if (cells.unitBox)
        cells.unitBox->setUnit(file.getUnit());
    const bool flags[3] = {file.isData(), file.isResult(), file.isCompressed()};
    for (int i = 0; i < 3; ++i)
        if (cells.flagBoxes[i])
            cells.flagBoxes[i]->setChecked(flags[i]);
}

void installRowCells(QTableWidget *table, int row, const RowCells &cells)
{
    table->setCellWidget(row, TypeColumn, cells.typeBox);
    table->setItem(row, NameColumn, cells.nameItem);
    table->setCellWidget(row, UnitColumn, cells.unitBox);
    for (int i = 0; i < 3; ++i)
        table->setCellWidget(row, DColumn + i, cells.flagBoxes[i]);
}

} // namespace

FilesTableWidget::FilesTableWidget(QWidget *parent) : QTableWidget(parent)
{
    setColumnCount(6);
    setHorizontalHeaderLabels({"Type", "name", "unit", "D", "R", "C"});
    setSelectionMode(QAbstractItemView::SingleSelection);
    horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    horizontalHeader()->setSectionResizeMode(NameColumn, QHeaderView::Stretch);
    setSizePolicy(QSizePolicy::MinimumExpanding, QSizePolicy::MinimumExpanding);
    setItemDelegateForColumn(NameColumn, new NameDelegate(this));
    // A wheel turned over the table scrolls it; it changes no row's type or unit unseen.
    wheelFilter = new ComboBoxWheelFilter(this);
    createContextMenu();
}

FilesTableWidget::~FilesTableWidget() = default;

const std::vector<int> &FilesTableWidget::unitChoices()
{
    // Made on first use: the type table is another file's constant.
    static const std::vector<int> choices = [] {
        std::set<int> units;
        for (const auto &typeUnit : defaultUnits)
            units.insert(typeUnit.second);
        return std::vector<int>(units.begin(), units.end());
    }();
    return choices;
}

void FilesTableWidget::createContextMenu()
{
    contextMenu = new QMenu(this);

    auto *openAction = new QAction("Open/Edit", nullptr);
    connect(openAction, SIGNAL(triggered()), this, SLOT(handleOpenFile()));
    contextMenu->addAction(openAction);

    auto *selectAction = new QAction("Select file", nullptr);
    connect(selectAction, SIGNAL(triggered()), this, SLOT(handleSelectFile()));
    contextMenu->addAction(selectAction);

    // The actions have no parent; the menu takes them so they go with the table.
    openAction->setParent(contextMenu);
    selectAction->setParent(contextMenu);
}

void FilesTableWidget::setupRow(int row)
{
    installRowCells(this, row, newRowCells(wheelFilter));
}

std::shared_ptr<AsterFile> FilesTableWidget::getFile(int row) const
{
    const RowCells cells = rowCells(this, row);
    const std::string type = cells.typeBox ? cells.typeBox->currentText().toStdString() : std::string();
    const std::string name = cells.nameItem ? cells.nameItem->text().toStdString() : std::string();
    const int unit = cells.unitBox ? unitFromText(cells.unitBox->currentText().toStdString()) : 0;
    std::string flags;
    const char letters[3] = {'D', 'R', 'C'};
    for (int i = 0; i < 3; ++i)
        if (cells.flagBoxes[i] && cells.flagBoxes[i]->isChecked())
            flags += letters[i];
    return std::make_shared<AsterFile>(type, name, flags, unit);
}

void FilesTableWidget::setFile(int row, const std::shared_ptr<AsterFile> &file)
{
    fillRowCells(rowCells(this, row), *file);
}

std::deque<std::shared_ptr<AsterFile>> FilesTableWidget::getFiles() const
{
    std::deque<std::shared_ptr<AsterFile>> files;
    for (int row = 0; row < rowCount(); ++row)
        files.push_back(getFile(row));
    return files;
}

void FilesTableWidget::setFiles(const std::deque<std::shared_ptr<AsterFile>> &files)
{
    setRowCount(0);
    // All rows at once: each row inserted into a shown table that already
    // holds cell widgets lays the whole table out again.
    setRowCount(static_cast<int>(files.size()));
    int row = 0;
    for (const auto &file : files) {
        const RowCells cells = newRowCells(wheelFilter);
        fillRowCells(cells, *file);
        installRowCells(this, row++, cells);
    }
    // A shown table places its new widgets only later, after they have been
    // drawn piled up in the corner, which costs time in the square of their
    // number. Placing them now avoids that.
    if (isVisible())
        doItemsLayout();
}

int FilesTableWidget::getSelectedRow() const
{
    // Any cell of a row counts, not only its name: a click on a row's type box,
    // unit box or flag box makes that cell current and selected, though it
    // holds no item. Current without selection is what a Ctrl+click on the
    // selected cell, or the keyboard focus coming to the table, leaves.
    const QModelIndexList selected = selectionModel()->selectedIndexes();
    if (!selected.isEmpty())
        return selected.first().row();
    const QModelIndex current = currentIndex();
    if (current.isValid())
        return current.row();
    return rowCount() - 1;
}

void FilesTableWidget::finishEditing()
{
    // A unit being typed is finished as leaving its box would.
    for (QWidget *focused = QApplication::focusWidget(); focused && isAncestorOf(focused);
         focused = focused->parentWidget()) {
        if (auto *unitBox = qobject_cast<FileUnitComboBox *>(focused)) {
            unitBox->finishEditing();
            break;
        }
    }
    // A name cell's editor is open on the current cell; commit it as a click
    // elsewhere would.
    const QModelIndex current = currentIndex();
    if (state() != EditingState || current.column() != NameColumn)
        return;
    if (QWidget *editor = indexWidget(current)) {
        commitData(editor);
        closeEditor(editor, QAbstractItemDelegate::NoHint);
    }
}

void FilesTableWidget::moveRow(int source, int target)
{
    const std::shared_ptr<AsterFile> file = getFile(source);
    removeRow(source);
    addRow(target);
    setFile(target, file);
}

void FilesTableWidget::addRow(int row)
{
    insertRow(row);
    setupRow(row);
}

void FilesTableWidget::duplicateRow(int row)
{
    addRow(row + 1);
    setFile(row + 1, getFile(row));
}

void FilesTableWidget::clearRows()
{
    setRowCount(0);
}

QString FilesTableWidget::getPath(int row) const
{
    const QTableWidgetItem *nameItem = item(row, NameColumn);
    return nameItem ? QDir::fromNativeSeparators(nameItem->text()) : QString();
}

void FilesTableWidget::setPath(int row, const QString &path)
{
    if (QTableWidgetItem *nameItem = item(row, NameColumn))
        nameItem->setText(QDir::toNativeSeparators(path));
}

void FilesTableWidget::mousePressEvent(QMouseEvent *event)
{
    QTableWidget::mousePressEvent(event);
    if (event->button() != Qt::RightButton)
        return;
    // Only a name cell under the pointer offers the menu; below the last row
    // the selection stays where it was, and the menu would act on that row.
    // The press has made the cell current, and the commands act on its row.
    const QModelIndex pressed = indexAt(event->pos());
    if (pressed.isValid() && pressed.column() == NameColumn && currentIndex() == pressed)
        contextMenu->exec(QCursor::pos());
}

bool FilesTableWidget::canTakeRow()
{
    // A row more than a study is read with would be saved, and the study then refused.
    if (rowCount() < static_cast<int>(ExportFile::maxFileLines))
        return true;
    MainWindow::showStatusOf(this, QString("The study already has %1 files, the most a study can hold")
                                       .arg(ExportFile::maxFileLines));
    return false;
}

void FilesTableWidget::handleNewPushButton()
{
    if (!canTakeRow())
        return;
    const int row = getSelectedRow() + 1;
    addRow(row);
    setCurrentCell(row, NameColumn);
}

void FilesTableWidget::handleCopyPushButton()
{
    const int s = getSelectedRow();
    if (s < 0 || !canTakeRow())
        return;
    duplicateRow(s);
    setCurrentCell(s + 1, NameColumn);
}

void FilesTableWidget::handleDeletePushButton()
{
    const int s = getSelectedRow();
    if (s < 0)
        return;
    removeRow(s);
    // Deleting the only row leaves (-1, 1): no cell current, none selected.
    setCurrentCell(s < rowCount() ? s : s - 1, NameColumn);
}

void FilesTableWidget::handleOpenFile()
{
    const int s = getSelectedRow();
    if (s < 0)
        return;
    const QString name = getPath(s);
    if (name.isEmpty())
        return;
    const QString path = paths::fileInStudy(name, studyDir);
    if (path.isEmpty()) {
        MainWindow::showStatusOf(this, "File " + QDir::toNativeSeparators(name)
                                           + " cannot be found: the study has no directory yet");
        return;
    }
    const QString shown = QDir::toNativeSeparators(path);
    if (!QFile::exists(path)) {
        MainWindow::showStatusOf(this, "File " + shown + " does not exist");
        return;
    }
    platform::openFile(path, this, [this, shown](const QString &reason) {
        MainWindow::showStatusOf(this, "Cannot open " + shown + ": " + reason);
    });
}

void FilesTableWidget::handleSelectFile()
{
    const int s = getSelectedRow();
    if (s < 0)
        return;
    const QString path = QFileDialog::getOpenFileName(this, "select file", studyDir, QString());
    if (path.isNull())
        return;
    // The name would lead to another file than the one chosen.
    if (!paths::namesItsFile(path)) {
        MainWindow::showStatusOf(this, "Incorrect filename selected: " + QDir::toNativeSeparators(path)
                                           + " is not UTF-8 text");
        return;
    }
    setPath(s, paths::nameInStudy(path, studyDir));
}

void FilesTableWidget::handleUpPushButton()
{
    const int s = getSelectedRow();
    if (s <= 0)
        return;
    moveRow(s, s - 1);
    setCurrentCell(s - 1, NameColumn);
}

void FilesTableWidget::handleDownPushButton()
{
    const int s = getSelectedRow();
    if (s < 0 || s + 1 >= rowCount())
        return;
    moveRow(s, s + 1);
    setCurrentCell(s + 1, NameColumn);
}
