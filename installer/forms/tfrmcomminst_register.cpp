// The install role of TFrmCommInst, its registration part: it runs the
// product's registration beside the window and undoes a failed install
// from the install log.
#include "forms/tfrmcomminst.h"

#include "core/background.h"
#include "core/fileroutines.h"
#include "core/installtransaction.h"
#include "core/productregistration.h"
#include "core/shellroutines.h"
#include "core/tconfigfile.h"
#include "ui_tfrmcomminst.h"

#include <QCoreApplication>
#include <QDir>

// The product's menu and desktop entries, the uninstaller, the uninstall
// entry and the sound source, in the background. The install stops (the
// failure told and undone) when one of them cannot be made.
void TFrmCommInst::RegisterInstallation(const Next &next)
{
    const QString unin = FTargetDir + QLatin1Char('/') + uninstallerName();
    const ProductRegistration::Plan plan{*FConfigFile,
                                         FTargetDir,
                                         GetExePath(),
                                         unin,
                                         uninstallShortcutName(),
                                         iconPath(),
                                         MainProgFullPath(),
                                         GetExeDir() + QStringLiteral("config.dat")};
    struct Registration {
        InstallLog log;
        bool ok = false;
        QString error;
    };
    RunInBackground(
        this,
        [plan, log = *FLog]() {
            InstallLog made = log;
            ProductRegistration registration(plan);
            const bool ok = registration.perform(made);
            return Registration{made, ok, registration.errorString()};
        },
        [this, next](const Registration &done) {
            *FLog = done.log;
            if (!done.ok) {
                installFailed(done.error, AfterFailure::Retry);
                rollBack([this]() { endRun(); });
                return;
            }
            for (const QString &bat : {FConfigFile->AfterInstBat1, FConfigFile->AfterInstBat2}) {
                if (!bat.isEmpty())
                    ShellOpenFile(FTargetDir + QLatin1Char('/') + bat);
            }
            next();
        });
}

// What this run made goes again; what an earlier install made stays, with
// its log.
void TFrmCommInst::rollBack(const std::function<void()> &then)
{
    RunInBackground(
        this,
        [log = *FLog, earlier = *FEarlierLog, scope = undoScope()]() {
            InstallTransaction transaction(log, scope);
            transaction.undo(earlier.items());
            if (!earlier.items().isEmpty())
                transaction.log().save();
            return true;
        },
        [then](bool) { then(); });
}

InstallOperation::Scope TFrmCommInst::undoScope() const
{
    const QString main = MainProgFullPath();
    return {FTargetDir,
            FConfigFile->SoftId,
            {QFileInfo(DesktopShortcutPath(main, FConfigFile->ShortcutName)).path(),
             QFileInfo(StartMenuShortcutPath(main, FConfigFile->ProgramDirName,
                                             FConfigFile->ShortcutName))
                 .path()}};
}

// The uninstaller's menu entry says which program it removes.
QString TFrmCommInst::uninstallShortcutName() const
{
    return QStringLiteral("卸载") + FConfigFile->ShortcutName;
}

// The product's picture for its menu entries, installed beside it.
QString TFrmCommInst::iconPath() const
{
    return FTargetDir + QStringLiteral("/logo.png");
}
