#pragma once

#include "core/installoperation.h"

// Makes the install folder with the parents it lacks. The log that names
// them lives in the install folder, so they are made under a staging name
// beside the outermost of them, the log is written inside, and only then
// are they put in place, with one rename: a run killed at any point leaves
// either nothing at the chosen path or a folder whose log names it. What a
// killed run left under the staging name is found from the chosen path
// alone and removed by the next install into it (it holds nothing but
// those folders and their log).
class InstallFolderOperation : public InstallOperation
{
public:
    explicit InstallFolderOperation(const QString &path) : m_path(path) {}

    // Where the folders path lacks are made before they are put in place:
    // a hidden name beside the outermost of them; "" when path exists.
    static QString stagingPath(const QString &path);

    // log is the one of the install folder; it names the folders made once
    // they are in place.
    bool perform(InstallLog &log) override;
    // Removes what a cut-short run left under a staging name.
    void undo() override;

private:
    bool makeStaged(InstallLog &log);

    QString m_path;
};
