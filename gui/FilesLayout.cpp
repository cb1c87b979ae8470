/*
 * Lays out the files table with a column of five buttons beside it. Each button's click goes
 * straight to one of the table's handler slots, and the layout itself holds no row state. The
 * study directory given here is stored in the table, where opening and selecting a file resolve
 * names against it.
 */
#include "FilesLayout.h"

#include "FilesTableWidget.h"

#include <QCommonStyle>
#include <QIcon>
#include <QPushButton>
#include <QVBoxLayout>

FilesLayout::FilesLayout(QWidget *parent) : QHBoxLayout(parent)
{
    filesTable = new FilesTableWidget();
    addWidget(filesTable, 0);

    // Up and Down take their arrows from a style of our own, so they look the
    // same under the dark theme's style and the default one.
    QCommonStyle style;

    auto *buttons = new QVBoxLayout();
    addLayout(buttons, 0);

    // Must run after filesTable exists: each click is wired to a table slot named by string, which
    // is checked only when connect runs.
    const auto makeButton = [this, buttons](const QIcon &icon, const char *toolTip,
                                            const char *slot) {
        auto *button = new QPushButton(icon, QString());
        button->setToolTip(toolTip);
        connect(button, SIGNAL(clicked()), filesTable, slot);
        buttons->addWidget(button, 0);
        return button;
    };
    newButton = makeButton(QIcon::fromTheme("list-add", QIcon(":list-add")), "New",
                           SLOT(handleNewPushButton()));
    copyButton = makeButton(QIcon::fromTheme("edit-copy", QIcon(":edit-copy")), "Copy",
                            SLOT(handleCopyPushButton()));
    deleteButton = makeButton(QIcon::fromTheme("edit-delete", QIcon(":edit-delete")), "Delete",
                              SLOT(handleDeletePushButton()));
    upButton = makeButton(style.standardIcon(QStyle::SP_ArrowUp), "Up",
                          SLOT(handleUpPushButton()));
    downButton = makeButton(style.standardIcon(QStyle::SP_ArrowDown), "Down",
                            SLOT(handleDownPushButton()));

    // The stretch below the buttons keeps them packed at the top of their column.
    buttons->addStretch(0);
}

FilesLayout::~FilesLayout() = default;

void FilesLayout::setStudyDir(const QString &dir)
{
    filesTable->studyDir = dir;
}
