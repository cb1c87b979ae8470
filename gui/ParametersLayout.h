#pragma once

#include <QGridLayout>

#include <deque>
#include <memory>
#include <string>

class AsterParameter;
class QComboBox;
class QLineEdit;
class QString;
class ValueLineEdit;

// Number of hardware threads, 0 when the system does not tell.
int getCpuCount();

// The directory scanned for solver versions: the parent of the program's
// directory, computed on the text alone (split at '/', last part dropped),
// with native separators, as UTF-8. "C:/Code_Aster/launcher" gives
// "C:\Code_Aster" and a drive root "D:/" gives "D:".
std::string versionsDirectory(const QString &programDirectory);

// The grid of run parameters: memory, time, solver version, processor counts
// and free arguments. The version list is filled once, when it is built.
class ParametersLayout : public QGridLayout
{
    Q_OBJECT
public:
    explicit ParametersLayout(QWidget *parent = nullptr);
    ~ParametersLayout() override;

    void reset();
    // The run script of the selected version; empty when no version was found.
    std::string getRunScript() const;
    void setParameters(const std::deque<std::shared_ptr<AsterParameter>> &parameters);
    std::deque<std::shared_ptr<AsterParameter>> getParameters() const;
    // Validates the memory and time editors as leaving them does, so that
    // getParameters gives what the grid will show once the user moves on.
    void finishEditing();

private:
    ValueLineEdit *memoryLineEdit;
    ValueLineEdit *timeLineEdit;
    QComboBox *versionComboBox;
    QComboBox *nbcpuComboBox;
    QComboBox *nbmpiComboBox;
    QLineEdit *argsLineEdit;
    std::deque<std::string> runScripts;
};
