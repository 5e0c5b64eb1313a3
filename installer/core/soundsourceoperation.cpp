#include "core/soundsourceoperation.h"
#include "platform/soundcapture.h"

#include <QUuid>

namespace
{

// Earlier installs noted the module's index once it was known, and "*" while
// it was not: such a module cannot be told from the user's own.
bool isModuleIndex(const QString &value)
{
    bool number = false;
    value.toUInt(&number);
    return number;
}

} // namespace

bool SoundSourceOperation::perform(InstallLog &log)
{
    m_value = QUuid::createUuid().toString(QUuid::Id128);
    if (!log.begin(InstallLog::Kind::SoundSource, m_value))
        return logFailed(log);
    switch (SoundCapture::registerSource(QString(), m_value)) {
    case SoundCapture::Registration::Loaded:
        return log.done(InstallLog::Kind::SoundSource, m_value) || logFailed(log);
    case SoundCapture::Registration::NotLoaded:
        return log.removed(InstallLog::Kind::SoundSource, m_value) || logFailed(log);
    case SoundCapture::Registration::Unknown:
        break;
    }
    // Left begun: the uninstall looks for the tag again.
    return true;
}

void SoundSourceOperation::undo()
{
    if (isModuleIndex(m_value))
        SoundCapture::unregisterSource(m_value);
    else if (!m_value.isEmpty() && m_value != QLatin1String("*"))
        SoundCapture::unregisterTagged(m_value);
}
