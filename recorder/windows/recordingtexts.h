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
    // One a line, in order.
    static QString notices(const QList<RecordingNotice> &notices);

private:
    static QString sourceText(SoundSource source, const QString &device);
};
