#pragma once

#include "core/installoperation.h"

// Writes one menu or desktop entry that starts a program of the install
// folder. An entry of that name that neither this install nor another copy
// of the product wrote is the user's: it stays, and the step is skipped.
// Undone only while the entry still starts a program of this install
// folder (another copy installed since owns it then).
class DesktopEntryOperation : public InstallOperation
{
public:
    struct Entry {
        QString name;
        QString target;
        QString icon;
        QString categories;
    };
    DesktopEntryOperation(const QString &path, const Entry &entry, const QString &installDir)
        : m_path(path), m_entry(entry), m_installDir(installDir)
    {
    }

    bool perform(InstallLog &log) override;
    void undo() override;

private:
    QString m_path;
    Entry m_entry;
    QString m_installDir;
};
