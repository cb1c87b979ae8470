#pragma once

#include "RunContainment.h"

#include <QProcess>

// The process object of one solver run. The run's process and everything it
// starts stay within the run's containment (RunContainment) from before its
// first instruction, so that the whole run can be ended at once.
class RunProcess : public QProcess
{
public:
    explicit RunProcess(QObject *parent = nullptr);
    // A run still going when its object goes ends whole, not its first process
    // alone. It is not waited for: QProcess would wait up to 30 s for a
    // process that does not end, with the window frozen.
    ~RunProcess() override
    {
        if (state() != QProcess::NotRunning) {
            killContained();
            setProcessState(QProcess::NotRunning);
        }
    }

    // Right after start(): on Windows the process was created suspended, and
    // here it joins the run's job and then runs; elsewhere it already leads its
    // own process group, which is recorded here.
    void enterContainment();
    // Stops every process of the run at once, where the system can.
    void holdContained() { containment.hold(); }
    // Of a Kill selection, what killContained() does not end by itself.
    platform::ProcessList endedOneByOne(const platform::ProcessList &selection) const
    {
        return containment.endedOneByOne(selection);
    }
    // Ends every process of the run that is still going.
    void killContained() { containment.terminate(); }
    // After killContained(): waits, at most timeoutMs, until what it ended is gone.
    void waitForContainedEnd(int timeoutMs) { containment.waitForEnd(timeoutMs); }

protected:
    // Unix only: the child leads its own process group before exec.
    void setupChildProcess() override;

private:
    platform::RunContainment containment;
};
