#pragma once

#include <QList>
#include <QObject>
#include <functional>

// Runs the steps of a flow one after another: each starts once the one
// before has called its next, which it may do at once or later from a
// signal, a timer or a background result. A step that does not call next
// ends the flow there (having said why itself).
class StepRunner : public QObject
{
public:
    using Next = std::function<void()>;
    using Step = std::function<void(const Next &next)>;

    explicit StepRunner(QObject *parent) : QObject(parent) {}

    // Starts steps; a flow still waiting on one of its steps is dropped.
    void run(QList<Step> steps);
    // A step that waits ms and goes on, as a paced flow shows its stages.
    Step pause(int ms);

private:
    void runNext(int flow);

    QList<Step> m_steps;
    int m_flow = 0;
};
