/*
 * Builds the main window's menu bar: a File menu of six study actions, each with a shortcut and
 * wired by slot name to the parent window, an About action on the bar itself, and recent-study
 * entries appended after Quit. Those entries are rebuilt each time the File menu is about to show:
 * clearLastStudyActions removes and deletes the previous ones before LastStudiesFile is read
 * again, so the list never doubles. The parent must provide every slot named here.
 */
#include "MenuBar.h"

#include "LastStudiesFile.h"

#include <QAction>
#include <QKeySequence>
#include <QMenu>

MenuBar::MenuBar(QWidget *parent) : QMenuBar(parent)
{
    createFileMenu();
    createAboutAction();
}

MenuBar::~MenuBar() = default;

void MenuBar::createFileMenu()
{
    fileMenu = addMenu(tr("&File"));
    fileMenu->addAction(createNewAction());
    fileMenu->addAction(createOpenAction());
    fileMenu->addAction(createReOpenAction());
    fileMenu->addAction(createSaveAction());
    fileMenu->addAction(createSaveAsAction());
    fileMenu->addAction(createQuitAction());
    connect(fileMenu, SIGNAL(aboutToShow()), this, SLOT(updateActionLastStudies()));
}

void MenuBar::createAboutAction()
{
    QAction *action = new QAction(tr("&About"), this);
    connect(action, SIGNAL(triggered()), parent(), SLOT(handleAbout()));
    addAction(action);
}

QAction *MenuBar::createFileAction(const QString &text, const char *slot, int key)
{
    QAction *action = new QAction(text, this);
    // The slot is matched by name at run time, so a parent without it leaves the action
    // unconnected, with only a warning from Qt.
    connect(action, SIGNAL(triggered()), parent(), slot);
    action->setShortcut(QKeySequence(key));
    return action;
}

QAction *MenuBar::createNewAction()
{
    return createFileAction(tr("&New"), SLOT(handleNew()), Qt::CTRL + Qt::Key_N);
}

QAction *MenuBar::createOpenAction()
{
    return createFileAction(tr("&Open"), SLOT(handleOpen()), Qt::CTRL + Qt::Key_O);
}

QAction *MenuBar::createReOpenAction()
{
    return createFileAction(tr("&ReOpen"), SLOT(handleReOpen()), Qt::CTRL + Qt::SHIFT + Qt::Key_O);
}

QAction *MenuBar::createSaveAction()
{
    return createFileAction(tr("&Save"), SLOT(handleSave()), Qt::CTRL + Qt::Key_S);
}

QAction *MenuBar::createSaveAsAction()
{
    return createFileAction(tr("Save as"), SLOT(handleSaveAs()), Qt::CTRL + Qt::SHIFT + Qt::Key_S);
}

QAction *MenuBar::createQuitAction()
{
    return createFileAction(tr("Quit"), SLOT(handleQuit()), Qt::CTRL + Qt::Key_Q);
}

// The recent studies are read again at every opening: another instance may have changed the file.
void MenuBar::updateActionLastStudies()
{
    clearLastStudyActions();
    LastStudiesFile lastStudiesFile;
    for (const QString &path : lastStudiesFile.getStudies())
        fileMenu->addAction(addLastStudyAction(path));
}

void MenuBar::clearLastStudyActions()
{
    // The bar is each action's parent, so it is deleted here explicitly; removing it from the menu
    // alone would keep one more action alive at every showing.
    for (QAction *action : lastStudyActions) {
        fileMenu->removeAction(action);
        delete action;
    }
    lastStudyActions.clear();
}

QAction *MenuBar::addLastStudyAction(const QString &path)
{
    // A menu reads "&" as the mark of a shortcut letter; doubled, it shows as
    // itself. The window opens the path kept in the action's data.
    QAction *action = new QAction(QString(path).replace(QLatin1Char('&'), QLatin1String("&&")), this);
    action->setData(path);
    lastStudyActions.push_back(action);
    connect(action, SIGNAL(triggered()), parent(), SLOT(handleOpenLastStudy()));
    return action;
}
