#pragma once

#include <QMessageBox>
#include <QObject>
#include <QPointer>
#include <QQueue>
#include <QStringList>

#include <functional>

class QFileDialog;

// Answers the modal boxes and dialogs that the code under test opens.
// It catches the Show of every modal window through an application-wide
// event filter and answers it from a queued call, once the dialog's own
// event loop runs. Expected dialogs are answered in order; any other modal
// window is recorded as unexpected and rejected, so a test that expects no
// box fails on failures() when one appears.
class ModalAnswerer : public QObject
{
    Q_OBJECT
public:
    using Handler = std::function<void(QWidget *)>;

    // What was seen of each modal window, in order.
    struct Seen
    {
        QString className;
        QString title;
        QString text; // QMessageBox text, empty for other dialogs
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        QPointer<QWidget> owner; // the window it belongs to, if any
    };

    explicit ModalAnswerer(QObject *parent = nullptr);
    ~ModalAnswerer() override;

    // Answer the next modal window with this handler.
    void expect(Handler handler);

    // Empty when every expected window came and nothing else did; else what went wrong.
    QString failures() const;

    const QList<Seen> &seen() const { return seenWindows; }
    Seen last() const { return seenWindows.isEmpty() ? Seen() : seenWindows.last(); }

    // Ready-made answers.
    static Handler click(QMessageBox::StandardButton button);
    static Handler pressEscape();
    static Handler chooseFile(const QString &path); // a QFileDialog: select the path and accept
    static Handler reject();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void answer(QPointer<QWidget> window);

    QQueue<Handler> handlers;
    QList<Seen> seenWindows;
    QStringList unexpected;
};
