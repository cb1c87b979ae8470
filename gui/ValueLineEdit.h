#pragma once

#include <QLineEdit>

class QFocusEvent;
class QKeyEvent;

// One-line editor of a positive number. Any text may be typed; on leaving the
// editor (focus out, Return or Enter) a text that is not a finite number above 0 is
// replaced by the last valid one, which the tool tip holds.
class ValueLineEdit : public QLineEdit
{
    Q_OBJECT
public:
    explicit ValueLineEdit(double defaultNumber, QWidget *parent = nullptr);
    ~ValueLineEdit() override;

    bool isValid() const;
    void resetToDefault();
    // Sets the text and validates it at once.
    void setValue(const QString &value);
    // Validates the text as leaving the editor does, for a reader that comes
    // while the editor still has the focus (a save shortcut).
    void finishEditing();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private slots:
    void handleExit();

private:
    double defaultValue;
};
