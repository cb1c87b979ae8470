#include "ValueLineEdit.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QSizePolicy>

#include <cmath>

ValueLineEdit::ValueLineEdit(double defaultNumber, QWidget *parent)
    : QLineEdit(parent), defaultValue(defaultNumber)
{
    setSizePolicy(QSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed, QSizePolicy::DefaultType));
}

ValueLineEdit::~ValueLineEdit() = default;

bool ValueLineEdit::isValid() const
{
    // A text that does not convert reads as 0; NaN fails the comparison too.
    // Infinity ("inf", or a number beyond the double range) is no limit the
    // solver can take.
    const double value = text().toDouble();
    return std::isfinite(value) && value > 0.0;
}

void ValueLineEdit::resetToDefault()
{
    const QString value = QString::number(defaultValue, 'g', 6);
    setText(value);
    setToolTip(value);
}

void ValueLineEdit::setValue(const QString &value)
{
    setText(value);
    handleExit();
}

void ValueLineEdit::finishEditing()
{
    handleExit();
}

void ValueLineEdit::keyPressEvent(QKeyEvent *event)
{
    QLineEdit::keyPressEvent(event);
    // Leaving the editor validates it (focusOutEvent).
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        clearFocus();
}

void ValueLineEdit::focusOutEvent(QFocusEvent *event)
{
    handleExit();
    QLineEdit::focusOutEvent(event);
}

void ValueLineEdit::handleExit()
{
    // The tool tip holds the last valid text, kept exactly as typed.
    if (isValid())
        setToolTip(text());
    else
        setText(toolTip());
}
