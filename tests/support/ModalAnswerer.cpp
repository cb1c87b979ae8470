/*
 * Watches every Show event in the application and records each modal top-level window as a Seen
 * entry. It then defers the answer through a zero-delay timer to answer(). answer() hands the
 * window to the oldest handler queued by expect(), or, with the queue empty, notes the window as
 * unexpected and dismisses it. failures() summarises leftover handlers and unexpected windows. The
 * filter is active from construction to destruction.
 */
#include "ModalAnswerer.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QFileDialog>
#include <QTest>
#include <QTimer>

ModalAnswerer::ModalAnswerer(QObject *parent) : QObject(parent)
{
    // Installed on the application object, so Show events of widgets anywhere in the program pass
    // through eventFilter.
    qApp->installEventFilter(this);
}

ModalAnswerer::~ModalAnswerer()
{
    qApp->removeEventFilter(this);
}

void ModalAnswerer::expect(Handler handler)
{
    handlers.enqueue(std::move(handler));
}

QString ModalAnswerer::failures() const
{
    QStringList problems;
    if (!handlers.isEmpty())
        problems << QStringLiteral("%1 expected dialog(s) never shown").arg(handlers.size());
    for (const QString &window : unexpected)
        problems << QStringLiteral("unexpected dialog: ") + window;
    return problems.join(QStringLiteral("; "));
}

bool ModalAnswerer::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Show && watched->isWidgetType()) {
        auto *window = static_cast<QWidget *>(watched);
        // Only top-level modal windows count; modal child widgets and non-modal windows are
        // neither recorded nor answered.
        if (window->isWindow() && window->isModal()) {
            Seen seen;
            seen.className = QString::fromLatin1(window->metaObject()->className());
            seen.title = window->windowTitle();
            if (QWidget *parent = window->parentWidget())
                seen.owner = parent->window();
            if (auto *box = qobject_cast<QMessageBox *>(window)) {
                seen.text = box->text();
                seen.icon = box->icon();
            }
            seenWindows << seen;
            // If the window is destroyed before the timer fires, the QPointer turns null and
            // answer() returns without using up a handler.
            QPointer<QWidget> guard(window);
            // Zero delay, so the handler runs once show() has returned into the dialog's own
            // exec() loop; the filter never swallows the Show.
            QTimer::singleShot(0, this, [this, guard] { answer(guard); });
        }
    }
    return QObject::eventFilter(watched, event);
}

void ModalAnswerer::answer(QPointer<QWidget> window)
{
    if (!window)
        return;
    // With no handler left, the window is still dismissed, so the test does not wait on a box
    // nobody answers.
    if (handlers.isEmpty()) {
        const Seen &seen = seenWindows.last();
        unexpected << QStringLiteral("%1 \"%2\" \"%3\"").arg(seen.className, seen.title, seen.text);
        if (auto *dialog = qobject_cast<QDialog *>(window.data()))
            dialog->reject();
        else
            window->close();
        return;
    }
    handlers.dequeue()(window.data());
}

ModalAnswerer::Handler ModalAnswerer::click(QMessageBox::StandardButton button)
{
    return [button](QWidget *window) {
        auto *box = qobject_cast<QMessageBox *>(window);
        // On failure QVERIFY2 records it with QTest and returns from this lambda only, not from
        // the test function.
        QVERIFY2(box, "expected a QMessageBox");
        QAbstractButton *b = box->button(button);
        QVERIFY2(b, "the box has no such button");
        b->click();
    };
}

ModalAnswerer::Handler ModalAnswerer::pressEscape()
{
    return [](QWidget *window) { QTest::keyClick(window, Qt::Key_Escape); };
}

ModalAnswerer::Handler ModalAnswerer::chooseFile(const QString &path)
{
    return [path](QWidget *window) {
        auto *dialog = qobject_cast<QFileDialog *>(window);
        QVERIFY2(dialog, "expected a QFileDialog");
        dialog->selectFile(path);
        static_cast<QDialog *>(dialog)->accept(); // QFileDialog::accept is protected
    };
}

ModalAnswerer::Handler ModalAnswerer::reject()
{
    return [](QWidget *window) {
        if (auto *dialog = qobject_cast<QDialog *>(window))
            dialog->reject();
        else
            window->close();
    };
}
