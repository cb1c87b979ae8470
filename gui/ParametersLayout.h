#pragma once

#include <QGridLayout>

#include <deque>
#include <memory>
#include <string>

class AsterParameter;
class QComboBox;
class QLineEdit;
class ValueLineEdit;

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
