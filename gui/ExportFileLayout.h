#pragma once

#include <QHBoxLayout>
#include <QString>

class QLineEdit;
class QPushButton;

// The export path of the current study, shown read-only, with a button that
// opens the file in an external editor. The field's text is the only place
// the path is kept.
class ExportFileLayout : public QHBoxLayout
{
    Q_OBJECT
public:
    explicit ExportFileLayout(QWidget *parent = nullptr);
    ~ExportFileLayout() override;

    // The path as shown, with native separators.
    QString getText() const;
    // The path with forward slashes.
    QString getPath() const;
    // Shows any path with native separators; no check.
    void setPath(const QString &path);
    // The directory part of the path with forward slashes, no trailing separator.
    QString getDir() const;

private slots:
    void handlePushButton();

private:
    QLineEdit *pathLineEdit = nullptr;
    QPushButton *pushButton = nullptr;
};
