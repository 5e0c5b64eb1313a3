#include "flow/steprunner.h"

#include <QTimer>

void StepRunner::run(QList<Step> steps)
{
    m_steps = std::move(steps);
    runNext(++m_flow);
}

StepRunner::Step StepRunner::pause(int ms)
{
    return [this, ms](const Next &next) { QTimer::singleShot(ms, this, next); };
}

void StepRunner::runNext(int flow)
{
    // A next of a dropped flow, or called twice, does nothing.
    if (flow != m_flow || m_steps.isEmpty())
        return;
    const Step step = m_steps.takeFirst();
    step([this, flow]() { runNext(flow); });
}
