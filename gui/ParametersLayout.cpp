/*
 * Builds a grid of labelled editors for a run's parameters and converts between those editors and
 * a list of AsterParameter entries. setParameters always starts from reset() and then overwrites
 * only the fields whose id it recognises, while getParameters emits a fixed sequence with
 * "actions" first and "mode" last. The version list and runScripts are filled from one
 * AsterVersions object, and getRunScript reads runScripts at the combo box's index, so names and
 * scripts are expected in matching order. Calling finishEditing before getParameters makes the
 * memory and time texts match what the grid will show.
 */
#include "ParametersLayout.h"

#include "AsterParameter.h"
#include "AsterVersions.h"
#include "ComboBoxWheelFilter.h"
#include "CpuCount.h"
#include "Paths.h"
#include "SingleLineValidator.h"
#include "ValueLineEdit.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QSizePolicy>
#include <QString>

namespace {

// Adds the texts "1" through count in order, so index 0 is always "1"; a count of 0 or less leaves
// the box empty. Example: count 4 gives "1", "2", "3", "4".
void fillCounts(QComboBox *comboBox, int count)
{
    for (int i = 1; i <= count; ++i)
        comboBox->addItem(QString::number(i));
}

} // namespace

ParametersLayout::ParametersLayout(QWidget *parent) : QGridLayout(parent)
{
    // A wheel turned over the dock changes no version or processor count unseen.
    auto *wheelFilter = new ComboBoxWheelFilter(this);

    addWidget(new QLabel("Total memory"), 0, 0);
    memoryLineEdit = new ValueLineEdit(1024.0);
    addWidget(memoryLineEdit, 0, 1);

    addWidget(new QLabel("Time"), 1, 0);
    timeLineEdit = new ValueLineEdit(900.0);
    addWidget(timeLineEdit, 1, 1);

    addWidget(new QLabel("Version"), 2, 0);
    versionComboBox = new QComboBox();
    wheelFilter->watch(versionComboBox);
    addWidget(versionComboBox, 2, 1);

    const AsterVersions versions(paths::versionsDirectory(QCoreApplication::applicationDirPath()));
    for (const std::string &name : versions.getNames())
        versionComboBox->addItem(QString::fromUtf8(name.c_str()));
    runScripts = versions.getRunScripts();

    // Both processor boxes offer the same range, from 1 up to this count.
    const int cpuCount = getCpuCount();
    addWidget(new QLabel("nbcpu"), 3, 0);
    nbcpuComboBox = new QComboBox();
    fillCounts(nbcpuComboBox, cpuCount);
    wheelFilter->watch(nbcpuComboBox);
    addWidget(nbcpuComboBox, 3, 1);

    addWidget(new QLabel("nbmpi"), 4, 0);
    nbmpiComboBox = new QComboBox();
    fillCounts(nbmpiComboBox, cpuCount);
    wheelFilter->watch(nbmpiComboBox);
    addWidget(nbmpiComboBox, 4, 1);

    addWidget(new QLabel("args"), 5, 0);
    argsLineEdit = new QLineEdit();
    // The arguments are one parameter line of the export file.
    argsLineEdit->setValidator(new SingleLineValidator(argsLineEdit));
    argsLineEdit->setSizePolicy(
        QSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed, QSizePolicy::DefaultType));
    addWidget(argsLineEdit, 5, 1);
}

// The widgets belong to the widget that holds the layout.
ParametersLayout::~ParametersLayout() = default;

void ParametersLayout::reset()
{
    memoryLineEdit->resetToDefault();
    timeLineEdit->resetToDefault();
    // Index 0 is the first version found and, in both count boxes, the item "1".
    versionComboBox->setCurrentIndex(0);
    nbcpuComboBox->setCurrentIndex(0);
    nbmpiComboBox->setCurrentIndex(0);
    argsLineEdit->clear();
}

std::string ParametersLayout::getRunScript() const
{
    // With no version found the index is -1: hand back no script rather than
    // read outside the list; the run then fails to start.
    const int index = versionComboBox->currentIndex();
    if (index < 0 || static_cast<std::size_t>(index) >= runScripts.size())
        return std::string();
    return runScripts[static_cast<std::size_t>(index)];
}

void ParametersLayout::setParameters(const std::deque<std::shared_ptr<AsterParameter>> &parameters)
{
    // Starting from the defaults means a parameter missing from the list keeps its default rather
    // than the value left by the previous study.
    reset();
    for (const std::shared_ptr<AsterParameter> &parameter : parameters) {
        const std::string value = parameter->getValue();
        const QString text = QString::fromUtf8(value.data(), static_cast<int>(value.size()));
        switch (parameter->getId()) {
        case 1: // time_limit, tpmax
            timeLineEdit->setValue(text);
            break;
        case 2: // memory_limit, memjeveux
            memoryLineEdit->setValue(text);
            break;
        case 3: // ncpus
            // On a combo box that is not editable, a text with no matching item changes nothing,
            // so "16" on a box that only offers counts up to 8 keeps the "1" set by reset().
            nbcpuComboBox->setCurrentText(text);
            break;
        case 4: // mpi_nbcpu
            nbmpiComboBox->setCurrentText(text);
            break;
        case 6: // args
            argsLineEdit->setText(text);
            break;
        // The version is never taken from the list, so the combo box stays on the first version
        // after reset().
        default: // version, actions, mode and unknown names
            break;
        }
    }
}

void ParametersLayout::finishEditing()
{
    memoryLineEdit->finishEditing();
    timeLineEdit->finishEditing();
}

std::deque<std::shared_ptr<AsterParameter>> ParametersLayout::getParameters() const
{
    const auto utf8 = [](const QString &text) { return text.toUtf8().toStdString(); };
    std::deque<std::shared_ptr<AsterParameter>> parameters;
    // The list comes out in this order; the version is not among the entries and reaches the run
    // only through getRunScript.
    parameters.push_back(std::make_shared<AsterParameter>("actions", "make_etude"));
    parameters.push_back(std::make_shared<AsterParameter>("memory_limit", utf8(memoryLineEdit->text())));
    parameters.push_back(std::make_shared<AsterParameter>("time_limit", utf8(timeLineEdit->text())));
    parameters.push_back(std::make_shared<AsterParameter>("ncpus", utf8(nbcpuComboBox->currentText())));
    parameters.push_back(std::make_shared<AsterParameter>("mpi_nbcpu", utf8(nbmpiComboBox->currentText())));
    const QString args = argsLineEdit->text();
    // An empty argument text adds no "args" entry at all, rather than one with an empty value.
    if (!args.isEmpty())
        parameters.push_back(std::make_shared<AsterParameter>("args", utf8(args)));
    parameters.push_back(std::make_shared<AsterParameter>("mode", "interactif"));
    return parameters;
}
