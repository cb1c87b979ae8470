#pragma once

#include "OutputLineAssembler.h"

#include <QPlainTextEdit>
#include <QString>
#include <QTimer>

class QLineEdit;
class QPushButton;

// Read-only view of the solver's output, with a search row laid over it
// (Ctrl+F shows it, Escape hides it).
//
// Output is fed through appendOutput(): it is queued and inserted at the end
// of the document from a short timer, in bounded slices (OutputLineAssembler
// makes them), so that a flood of output neither breaks the solver's lines at
// chunk boundaries nor blocks the event loop.
class MessageTextEdit : public QPlainTextEdit
{
    Q_OBJECT
public:
    explicit MessageTextEdit(QWidget *parent = nullptr);
    ~MessageTextEdit() override;

    // Adds decoded solver output at the end of the view, exactly as written:
    // no line break is forced between two pieces.
    void appendOutput(const QString &text);
    // Empties the view and drops any output not yet shown.
    void clearOutput();

    QPushButton *closeButton;
    QLineEdit *searchLineEdit;
    QPushButton *findUpButton;
    QPushButton *findDownButton;

private slots:
    void hideSearchLayout();
    void showSearchLayout();
    void findUp();
    void findDown();
    void flushOutput();

private:
    OutputLineAssembler lineAssembler; // output received but not yet shown
    QTimer flushTimer;
};
