#pragma once

#include "core/installlog.h"
#include "core/installtransaction.h"
#include "core/tconfigfile.h"

// The install's last part, once the product's files are in place: the
// uninstaller, the picture, the menu and desktop entries, the settings file,
// the sound source and, last, the uninstall entry (an install that has one
// is complete), each a step noted in the log before it is done; then the
// registrations the uninstall leaves (file types, a URL protocol). Blocks
// on every step: a window runs it in the background.
class ProductRegistration
{
public:
    // Where the registration puts its parts.
    struct Plan {
        TConfigFile config;
        QString targetDir;
        // The running installer, copied as the uninstaller unin.
        QString program;
        QString unin;
        QString uninName;
        QString icon;
        QString main;
        // The settings file beside the installer, copied when there is one.
        QString configSource;
    };
    explicit ProductRegistration(const Plan &plan) : m_plan(plan) {}

    InstallTransaction::Operations steps() const;
    // Performs the steps against log (which then holds what was made) and
    // rewrites it in its plain form; false with errorString() when a step
    // failed (its log then names what to undo).
    bool perform(InstallLog &log);
    QString errorString() const { return m_error; }

private:
    Plan m_plan;
    QString m_error;
};
