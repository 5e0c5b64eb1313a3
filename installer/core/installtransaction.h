#pragma once

#include "core/installlog.h"
#include "core/installoperation.h"

#include <QStringList>
#include <memory>
#include <vector>

// Runs install steps against one install log and takes them back from it:
// what a run made is known from the log alone, so an install or uninstall
// cut short at any point is finished or undone by the next run. Blocks on
// every step: a window uses it in the background.
class InstallTransaction
{
public:
    using Operations = std::vector<std::unique_ptr<InstallOperation>>;

    InstallTransaction(const InstallLog &log, const InstallOperation::Scope &scope)
        : m_log(log), m_scope(scope)
    {
    }

    const InstallLog &log() const { return m_log; }
    InstallLog &log() { return m_log; }

    // Performs the steps in order and stops at the first that fails; false
    // with errorString() and failed() then. What the run made is in the log
    // (the failed step's part too), for undo() to take back: what an
    // earlier install made and this run replaced was kept aside, and comes
    // back.
    bool perform(Operations &operations);
    QString errorString() const { return m_error; }
    InstallOperation *failed() const { return m_failed; }

    // The run is done: what its steps (or a cut-short run's) kept aside goes,
    // and the log is written in its plain form; false when it could not be.
    bool commit();

    // Undoes every item of the log but those of keep (what a run kept aside
    // is put back all the same), newest first, folders
    // innermost first once what they held is gone, and notes each as removed.
    // laterFile (the running uninstaller) is left for the end, and so are
    // the log and the folders it keeps from going: those are returned,
    // innermost first. When nothing is left to remove, the log goes too.
    QStringList undo(const QVector<InstallLog::Item> &keep, const QString &laterFile = QString());

private:
    bool mayRemoveFolder(const QString &path) const;

    InstallLog m_log;
    InstallOperation::Scope m_scope;
    QString m_error;
    InstallOperation *m_failed = nullptr;
};
