#pragma once

#include "engine/recordingreport.h"

#include <QCoreApplication>
#include <QList>
#include <QString>

// The user's sentences for what a recording reports.
class RecordingTexts
{
    // The recording's own context, where its translations have always been.
    Q_DECLARE_TR_FUNCTIONS(Recording)
public:
    static QString failure(const RecordingFailure &failure);
    static QString notice(const RecordingNotice &notice);
    // One a line, in order; a silence told while recording as the stretch
    // it lasted (to the end, when the recording has ended and it had not).
    // The gentle word at the start is not repeated.
    static QString notices(const QList<RecordingNotice> &notices, bool ended = true);
    // "系统声音" or "麦克风".
    static QString sourceName(SoundSource source);

private:
    static QString sourceText(SoundSource source, const QString &device);
    static QString silence(const QList<RecordingNotice> &notices, int told, bool ended);
};
