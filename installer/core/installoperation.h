#pragma once

#include "core/installlog.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

// One step of an install: it notes what it is about to make in the install
// log before it touches anything, does it, and notes it as done; undo()
// takes back what it made (also after a perform() cut short), and may be
// repeated. perform() and undo() block on the disk, a tool or the sound
// server: a window runs them in the background.
class InstallOperation
{
public:
    // Where undo() may act: only inside the install folder, and only on
    // registrations that still name it. A folder outside it is removed only
    // on the way to one of places (the folders of the menu and desktop
    // entries), where the install makes the folders it needs.
    struct Scope {
        QString installDir;
        QString softId;
        QStringList places;
    };

    virtual ~InstallOperation() = default;

    // False, with errorString() saying why in the user's words, when the
    // step could not be done (its undo() then takes back any part of it).
    virtual bool perform(InstallLog &log) = 0;
    virtual void undo() = 0;
    QString errorString() const { return m_error; }

    // Keeps what stands at the item's place aside before a step replaces
    // it (see KeepAsideOperation); false with errorString() when it cannot.
    bool keepAside(InstallLog &log, InstallLog::Kind kind, const QString &value);

    // The step that made a logged item, to undo it.
    static std::unique_ptr<InstallOperation>
    forItem(const InstallLog &log, const InstallLog::Item &item, const Scope &scope);

protected:
    // The journal could not take the step's line: nothing was done.
    bool logFailed(const InstallLog &log);
    // A step on one path: noted as begun, done by act, noted as done. When
    // act fails, the error is text (with %1 the path, %2 why the folder
    // holding it could not take neededBytes, fallback when nothing tells).
    bool performOnPath(InstallLog &log, InstallLog::Kind kind, const QString &path,
                       const std::function<bool()> &act, const char *text, qint64 neededBytes,
                       const char *fallback);

    QString m_error;
};
