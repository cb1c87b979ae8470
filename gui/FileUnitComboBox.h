#pragma once

#include <QComboBox>

class QFocusEvent;
class QKeyEvent;

// The unit box of a files-table row. It follows the row's type box: a type
// change shows that type's default unit, so the box needs no knowledge of its row.
//
// The user may type a unit or pick one of the list's; the box takes only what
// the solver can use, a logical unit from firstUnit to lastUnit. An edit is
// finished on leaving the box, or on Return or Enter: a typed number is shown
// as it is written, and anything else (an empty text) brings back the row's
// last unit. A unit set from a study is shown and kept as it is.
class FileUnitComboBox : public QComboBox
{
    Q_OBJECT
public:
    static constexpr int firstUnit = 0;
    static constexpr int lastUnit = 99;

    explicit FileUnitComboBox(QWidget *parent = nullptr);
    ~FileUnitComboBox() override;

    // Shows the unit and makes it the row's last unit.
    void setUnit(int unit);
    // Finishes an edit in progress, for a reader that comes while the box
    // still has the focus (a save shortcut).
    void finishEditing();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private slots:
    void handleFileTypeIndexChange(int);
    void handleEditTextChange();
    void handleUnitChosen();

private:
    int rowUnit = 1;
};
