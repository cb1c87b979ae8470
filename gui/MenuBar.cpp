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

QAction *MenuBar::createNewAction()
{
    QAction *action = new QAction(tr("&New"), this);
    connect(action, SIGNAL(triggered()), parent(), SLOT(handleNew()));
    action->setShortcut(QKeySequence(Qt::CTRL + Qt::Key_N));
    return action;
}

QAction *MenuBar::createOpenAction()
{
    QAction *action = new QAction(tr("&Open"), this);
    connect(action, SIGNAL(triggered()), parent(), SLOT(handleOpen()));
    action->setShortcut(QKeySequence(Qt::CTRL + Qt::Key_O));
    return action;
}

QAction *MenuBar::createReOpenAction()
{
    QAction *action = new QAction(tr("&ReOpen"), this);
    connect(action, SIGNAL(triggered()), parent(), SLOT(handleReOpen()));
    action->setShortcut(QKeySequence(Qt::CTRL + Qt::SHIFT + Qt::Key_O));
    return action;
}

QAction *MenuBar::createSaveAction()
{
    QAction *action = new QAction(tr("&Save"), this);
    connect(action, SIGNAL(triggered()), parent(), SLOT(handleSave()));
    action->setShortcut(QKeySequence(Qt::CTRL + Qt::Key_S));
    return action;
}

QAction *MenuBar::createSaveAsAction()
{
    QAction *action = new QAction(tr("Save as"), this);
    connect(action, SIGNAL(triggered()), parent(), SLOT(handleSaveAs()));
    action->setShortcut(QKeySequence(Qt::CTRL + Qt::SHIFT + Qt::Key_S));
    return action;
}

QAction *MenuBar::createQuitAction()
{
    QAction *action = new QAction(tr("Quit"), this);
    connect(action, SIGNAL(triggered()), parent(), SLOT(handleQuit()));
    action->setShortcut(QKeySequence(Qt::CTRL + Qt::Key_Q));
    return action;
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
    for (QAction *action : lastStudyActions) {
        fileMenu->removeAction(action);
        delete action;
    }
    lastStudyActions.clear();
}

QAction *MenuBar::addLastStudyAction(const QString &path)
{
    QAction *action = new QAction(path, this);
    lastStudyActions.push_back(action);
    connect(action, SIGNAL(triggered()), parent(), SLOT(handleOpenLastStudy()));
    return action;
}
