#pragma once

#include "core/installoperation.h"

// Keeps what a step is about to replace (a file or entry an earlier install
// made, another copy's entry, the uninstall entry) aside in the install
// folder until the run is done, noted in the log before it is moved: a run
// that fails or is cut short gets it back on undo, so an earlier install
// stays as it was; a finished run drops it.
class KeepAsideOperation : public InstallOperation
{
public:
    // original: a File, Shortcut or UninstallKey item as the log keeps it.
    KeepAsideOperation(const QString &installDir, const InstallLog::Item &original);
    // The step of a logged Replaced item; nullptr when the line is not one.
    static std::unique_ptr<KeepAsideOperation> logged(const QString &installDir,
                                                      const QString &value);

    // Nothing to do when nothing stands there, or it is kept aside already.
    bool perform(InstallLog &log) override;
    // Puts the kept one back in place of what the run wrote.
    void undo() override;
    // The run is done: the kept one goes.
    void drop();

private:
    QString value() const;
    QString asidePath() const;
    QString originalPath() const;

    QString m_installDir;
    InstallLog::Item m_original;
    QString m_aside;
};
