#include "ComboBoxWheelFilter.h"

#include <QComboBox>
#include <QEvent>

ComboBoxWheelFilter::ComboBoxWheelFilter(QObject *parent) : QObject(parent) {}

ComboBoxWheelFilter::~ComboBoxWheelFilter() = default;

void ComboBoxWheelFilter::watch(QComboBox *box)
{
    // A box takes the focus from the wheel by default, before any filter sees
    // the turn; it takes it from a click or the Tab key only.
    box->setFocusPolicy(Qt::StrongFocus);
    box->installEventFilter(this);
}

bool ComboBoxWheelFilter::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Wheel) {
        auto *box = qobject_cast<QComboBox *>(watched);
        if (box && !box->hasFocus()) {
            // Left unaccepted, the turn goes on to the widget under the box.
            event->ignore();
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}
