#pragma once

#include "core/installoperation.h"

// Writes the product's uninstall entry, which names this install folder's
// uninstaller. Undone only while the entry still names this folder: a copy
// installed since owns it then.
class UninstallEntryOperation : public InstallOperation
{
public:
    struct Entry {
        QString softId;
        QString displayName;
        QString exePath;
        QString publisher;
        QString version;
        QString installDir;
    };
    explicit UninstallEntryOperation(const Entry &entry) : m_entry(entry) {}

    // The entry names installDir as the install folder.
    static bool namesFolder(const QString &softId, const QString &installDir);

    bool perform(InstallLog &log) override;
    void undo() override;

private:
    Entry m_entry;
};
