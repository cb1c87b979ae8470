#pragma once

#include <QValidator>

// Keeps a line edit's text on one line: every line break becomes a blank as it
// is entered, typed, pasted or set by code. An export file holds one entry per
// line, so a field that reaches it must never carry a line break.
class SingleLineValidator : public QValidator
{
    Q_OBJECT
public:
    explicit SingleLineValidator(QObject *parent = nullptr);
    ~SingleLineValidator() override;

    // The text with each line break (CR LF counts as one) replaced by a blank.
    static QString joinLines(const QString &text);

    State validate(QString &input, int &pos) const override;
    void fixup(QString &input) const override;
};
