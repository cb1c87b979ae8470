#pragma once

#include <QComboBox>

// The unit box of a files-table row. It follows the row's type box: a type
// change shows that type's default unit, so the box needs no knowledge of its row.
class FileUnitComboBox : public QComboBox
{
    Q_OBJECT
public:
    explicit FileUnitComboBox(QWidget *parent = nullptr);
    ~FileUnitComboBox() override;

private slots:
    void handleFileTypeIndexChange(int);
};
