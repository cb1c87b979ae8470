#pragma once

#include <QMenuBar>

#include <vector>

class QAction;
class QMenu;

// The main window's menu bar: the File menu with the study actions and the
// recent studies, and "&About" on the bar itself. Every action triggers a slot
// of the parent, which must be the main window.
class MenuBar : public QMenuBar
{
    Q_OBJECT
public:
    explicit MenuBar(QWidget *parent);
    ~MenuBar() override;

private slots:
    void updateActionLastStudies();

private:
    void createFileMenu();
    void createAboutAction();
    // A File action with its text, the window's slot it triggers and its shortcut.
    QAction *createFileAction(const QString &text, const char *slot, int key);
    QAction *createNewAction();
    QAction *createOpenAction();
    QAction *createReOpenAction();
    QAction *createSaveAction();
    QAction *createSaveAsAction();
    QAction *createQuitAction();
    void clearLastStudyActions();
    QAction *addLastStudyAction(const QString &path);

    QMenu *fileMenu = nullptr;
    std::vector<QAction *> lastStudyActions;
};
