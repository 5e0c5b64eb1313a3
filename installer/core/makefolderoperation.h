#pragma once

#include "core/installoperation.h"

// Makes one folder whose parent exists; undone only while it is empty, so
// what others put there keeps it.
class MakeFolderOperation : public InstallOperation
{
public:
    explicit MakeFolderOperation(const QString &path) : m_path(path) {}

    // The steps that make path with its missing parents, outermost first.
    static QStringList missingFolders(const QString &path);

    bool perform(InstallLog &log) override;
    void undo() override;

private:
    QString m_path;
};
