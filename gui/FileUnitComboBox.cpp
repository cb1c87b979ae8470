#include "FileUnitComboBox.h"

#include "AsterTables.h"

FileUnitComboBox::FileUnitComboBox(QWidget *parent) : QComboBox(parent) {}

FileUnitComboBox::~FileUnitComboBox() = default;

void FileUnitComboBox::handleFileTypeIndexChange(int typeIndex)
{
    const auto unit = defaultUnits.find(typeIndex);
    if (unit == defaultUnits.end())
        return;
    // Editable box: this replaces the edit text, whatever the user typed.
    setCurrentText(QString::number(unit->second));
}
