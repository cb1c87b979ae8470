#pragma once

#include <QHBoxLayout>
#include <QString>

class FilesTableWidget;
class QPushButton;

// The study's files table with its column of row buttons (New, Copy, Delete, Up, Down).
class FilesLayout : public QHBoxLayout
{
    Q_OBJECT
public:
    explicit FilesLayout(QWidget *parent = nullptr);
    ~FilesLayout() override;

    void setStudyDir(const QString &dir);

    FilesTableWidget *filesTable = nullptr;

private:
    QPushButton *newButton = nullptr;
    QPushButton *copyButton = nullptr;
    QPushButton *deleteButton = nullptr;
    QPushButton *upButton = nullptr;
    QPushButton *downButton = nullptr;
};
