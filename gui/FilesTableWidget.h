#pragma once

#include <QString>
#include <QTableWidget>

#include <deque>
#include <memory>
#include <vector>

class AsterFile;
class ComboBoxWheelFilter;
class QMenu;
class QMouseEvent;

// The study's files, one row per entry: type, name, unit and the flags D, R, C.
// A row's state lives only in its cell widgets and its name item.
class FilesTableWidget : public QTableWidget
{
    Q_OBJECT
public:
    explicit FilesTableWidget(QWidget *parent = nullptr);
    ~FilesTableWidget() override;

    // Unit numbers offered by every row's unit box: the default unit of each
    // file type, once each, in ascending order.
    static const std::vector<int> &unitChoices();

    void setupRow(int row);
    std::shared_ptr<AsterFile> getFile(int row) const;
    void setFile(int row, const std::shared_ptr<AsterFile> &file);
    std::deque<std::shared_ptr<AsterFile>> getFiles() const;
    void setFiles(const std::deque<std::shared_ptr<AsterFile>> &files);
    int getSelectedRow() const;
    // Commits a name cell still being edited and finishes a unit being typed,
    // so that getFiles reads what the window shows once the user moves on (a
    // save shortcut leaves the editor open).
    void finishEditing();
    void moveRow(int source, int target);

    void addRow(int row);
    void duplicateRow(int row);
    void clearRows();
    QString getPath(int row) const;
    void setPath(int row, const QString &path);

    // Set by the files panel each time a study is opened; relative names resolve against it.
    QString studyDir;
    QMenu *contextMenu = nullptr;

private:
    void createContextMenu();
    // False, and says so, when the table holds as many rows as a study may have.
    bool canTakeRow();

    ComboBoxWheelFilter *wheelFilter = nullptr;

private slots:
    void mousePressEvent(QMouseEvent *) override;
    void handleNewPushButton();
    void handleCopyPushButton();
    void handleDeletePushButton();
    void handleOpenFile();
    void handleSelectFile();
    void handleUpPushButton();
    void handleDownPushButton();
};
