#pragma once

#include "core/installoperation.h"

// Has the sound server make the system-sound source "virtual-audio-capturer"
// unless it has one. The log notes the step before the server is asked, and
// the module's index once it is known; a step cut short in between is
// undone by unloading the source's remap, whichever module it is. No
// answering server is no failure: the recorder offers the registration on
// its first start.
class SoundSourceOperation : public InstallOperation
{
public:
    // module is the logged index of the module (the unknown one before
    // perform()).
    explicit SoundSourceOperation(const QString &module = InstallLog::unknownModule())
        : m_module(module)
    {
    }

    bool perform(InstallLog &log) override;
    void undo() override;

private:
    QString m_module;
};
