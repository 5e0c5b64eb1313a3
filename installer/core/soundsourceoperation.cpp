#include "core/soundsourceoperation.h"
#include "platform/soundcapture.h"

bool SoundSourceOperation::perform(InstallLog &log)
{
    const QString unknown = InstallLog::unknownModule();
    if (!log.begin(InstallLog::Kind::SoundSource, unknown))
        return logFailed(log);
    const QString module = SoundCapture::registerSource(QString());
    if (!module.isEmpty()) {
        m_module = module;
        if (!log.done(InstallLog::Kind::SoundSource, module))
            return logFailed(log);
    }
    return log.removed(InstallLog::Kind::SoundSource, unknown) || logFailed(log);
}

void SoundSourceOperation::undo()
{
    if (m_module == InstallLog::unknownModule())
        SoundCapture::unregisterAnySource();
    else
        SoundCapture::unregisterSource(m_module);
}
