#pragma once

#include "core/installoperation.h"

// Has the sound server make the system-sound source "virtual-audio-capturer"
// unless it has one. The module is marked with a tag of this step, which
// the log notes before the server is asked: a step cut short at any point
// is undone by unloading the module that carries the tag, and only that one
// (a source of that name the user or another install loaded stays). No
// answering server is no failure: the recorder offers the registration on
// its first start.
class SoundSourceOperation : public InstallOperation
{
public:
    // value is the logged tag, or the module's index as earlier installs
    // noted it; none before perform().
    explicit SoundSourceOperation(const QString &value = QString()) : m_value(value) {}

    bool perform(InstallLog &log) override;
    void undo() override;

private:
    QString m_value;
};
