#include "ExportFileLayout.h"

#include "Desktop.h"
#include "MainWindow.h"
#include "Paths.h"

#include <QCommonStyle>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>

ExportFileLayout::ExportFileLayout(QWidget *parent)
    : QHBoxLayout(parent)
{
    pathLineEdit = new QLineEdit();
    pathLineEdit->setReadOnly(true);
    addWidget(pathLineEdit, 0);

    // A style of its own, so the icon is the same in the default and the dark theme.
    QCommonStyle style;
    pushButton = new QPushButton(style.standardIcon(QStyle::SP_FileDialogStart), QString());
    pushButton->setToolTip("Open with external editor");
    connect(pushButton, SIGNAL(clicked()), this, SLOT(handlePushButton()));
    addWidget(pushButton, 0);
}

ExportFileLayout::~ExportFileLayout() = default;

QString ExportFileLayout::getText() const
{
    return pathLineEdit->text();
}

QString ExportFileLayout::getPath() const
{
    return QDir::fromNativeSeparators(pathLineEdit->text());
}

void ExportFileLayout::setPath(const QString &path)
{
    pathLineEdit->setText(QDir::toNativeSeparators(path));
}

QString ExportFileLayout::getDir() const
{
    return paths::directoryOf(getPath());
}

void ExportFileLayout::handlePushButton()
{
    const QString shown = pathLineEdit->text();
    if (shown.isEmpty())
        return;
    // A study named but not saved yet is handed over too: an editor may make it.
    platform::openInEditor(shown, this, [this, shown](const QString &reason) {
        MainWindow::showStatusOf(parentWidget(), "Cannot open " + shown + " in an editor: " + reason);
    });
}
