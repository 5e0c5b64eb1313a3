#pragma once

#include "flow/productrun.h"

#include <QStringList>

// The uninstall: from "卸载软件" to "退出". Only a folder that a log of ours
// names is emptied, and only of what the log names, newest first, each
// undo noted as it goes: an uninstall cut short at any point is finished
// by the next. The running uninstaller, its log and the folders they keep
// go last, once the program has ended.
class UninstallFlow : public ProductRun
{
    Q_DECLARE_TR_FUNCTIONS(TFrmCommInst)
public:
    UninstallFlow(RunPages &pages, TConfigFile &config, TAPI &api, QObject *parent);

    // Removes the install in folder, the one the uninstaller lies in.
    void start(const QString &folder);
    // The finish page's "退出": the page the settings name.
    void openFarewellPage();
    // The program ends: once the removal is over, the uninstaller goes too.
    void removeUninstallerAfterExit();

private:
    bool isProductFolder() const;
    void reportUninstall(const Next &next);
    void removeInstallation(const Next &next);
    // What the uninstaller left in the install folder, for the finish page.
    void showKept(const QStringList &kept);

    // Folders the uninstaller removes once it is gone, when they are empty.
    QStringList m_foldersAfterExit;
    // The removal is over: the uninstaller goes when the program ends.
    bool m_removed = false;
};
