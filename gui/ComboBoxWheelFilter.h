#pragma once

#include <QObject>

class QComboBox;
class QEvent;

// A wheel turned over a combo box that does not have the keyboard focus
// scrolls what lies under the box (the files table, the dock) instead of
// changing the box's choice unseen. A box that has the focus still follows the
// wheel. One filter serves any number of boxes.
class ComboBoxWheelFilter : public QObject
{
    Q_OBJECT
public:
    explicit ComboBoxWheelFilter(QObject *parent = nullptr);
    ~ComboBoxWheelFilter() override;

    void watch(QComboBox *box);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
};
