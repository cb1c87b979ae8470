#include "FileUnitComboBox.h"

#include "AsterTables.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QRegularExpression>
#include <QRegularExpressionValidator>

FileUnitComboBox::FileUnitComboBox(QWidget *parent) : QComboBox(parent)
{
    setEditable(true);
    // One or two decimal digits: every text the box keeps is a unit from
    // firstUnit to lastUnit, the range of the solver's logical units.
    static_assert(firstUnit == 0 && lastUnit == 99, "the pattern below spells the range");
    setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{1,2}")), this));
    // A typed unit is kept as typed, not completed to the first entry it begins.
    setCompleter(nullptr);
    // The list stays the units offered; a typed unit is not added to it.
    setInsertPolicy(QComboBox::NoInsert);
    connect(this, SIGNAL(editTextChanged(QString)), this, SLOT(handleEditTextChange()));
    connect(this, SIGNAL(activated(int)), this, SLOT(handleUnitChosen()));
}

FileUnitComboBox::~FileUnitComboBox() = default;

void FileUnitComboBox::setUnit(int unit)
{
    rowUnit = unit;
    setEditText(QString::number(unit));
}

void FileUnitComboBox::finishEditing()
{
    const QString text = currentText();
    int position = 0;
    QString checked = text;
    if (validator()->validate(checked, position) == QValidator::Acceptable) {
        // "07" is written as 7: show it so.
        setUnit(text.toInt());
    } else if (text != QString::number(rowUnit)) {
        setUnit(rowUnit);
    }
}

void FileUnitComboBox::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        finishEditing();
    QComboBox::keyPressEvent(event);
}

void FileUnitComboBox::focusOutEvent(QFocusEvent *event)
{
    finishEditing();
    QComboBox::focusOutEvent(event);
}

void FileUnitComboBox::handleFileTypeIndexChange(int typeIndex)
{
    const auto unit = defaultUnits.find(typeIndex);
    if (unit == defaultUnits.end())
        return;
    // This replaces whatever the user typed.
    setUnit(unit->second);
}

void FileUnitComboBox::handleEditTextChange()
{
    const QString text = currentText();
    // The arrow keys and the wheel step from the current entry: keep it the
    // shown unit whenever that is one of the list's. Setting the edit text
    // alone leaves the current entry where it was.
    const int index = findText(text);
    if (index >= 0 && index != currentIndex())
        setCurrentIndex(index);
}

void FileUnitComboBox::handleUnitChosen()
{
    // Picked from the list, with the mouse, the arrows or the wheel: a finished edit.
    const int index = currentIndex();
    if (index >= 0)
        setUnit(itemText(index).toInt());
}
