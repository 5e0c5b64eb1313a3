// The install role of TFrmCommInst, its registration part: menu and desktop
// entries, the uninstaller, the uninstall entry and the sound source, each
// noted in the install log, and the undoing of a failed install.
#include "forms/tfrmcomminst.h"

#include "core/background.h"
#include "core/fileroutines.h"
#include "core/installlog.h"
#include "core/registryroutines.h"
#include "core/resourceroutines.h"
#include "core/shellroutines.h"
#include "core/tconfigfile.h"
#include "platform/registrystore.h"
#include "platform/soundcapture.h"
#include "ui_tfrmcomminst.h"

#include <QCoreApplication>
#include <QDir>

#include <algorithm>

namespace
{

// What the registration made, each noted in log as it was made, and the
// part the product needs that could not be written, if any.
struct Registration {
    enum Failure { None, Uninstaller, Shortcut, UninstallEntry, Record };
    InstallLog log;
    Failure failure = None;
    QString failedPath;
};

// Where the registration puts its parts.
struct RegistrationPlan {
    TConfigFile config;
    QString targetDir;
    QString program;
    QString unin;
    QString uninName;
    QString icon;
    QString main;
    QString configSource;
};

// The menu and desktop entries of the product and its uninstaller. False,
// with the entry that could not be written, when one of them is missing.
bool createShortcuts(const RegistrationPlan &plan, Registration &done)
{
    const TConfigFile &config = plan.config;
    const QString icon = QFileInfo::exists(plan.icon) ? plan.icon : QString();
    const QString categories = QStringLiteral("AudioVideo;Video;Recorder;");
    QStringList made;
    const QString menuFolder =
        QFileInfo(StartMenuShortcutPath(plan.main, config.ProgramDirName, QString())).path();
    MakeFolders(menuFolder, &made);
    for (const QString &folder : qAsConst(made))
        done.log.add(InstallLog::Kind::Folder, folder);

    const struct {
        QString path;
        bool written;
    } entries[] = {
        {DesktopShortcutPath(plan.main, config.ShortcutName),
         CreateDesktopShortcut(plan.main, config.ShortcutName, icon, categories)},
        {StartMenuShortcutPath(plan.main, config.ProgramDirName, config.ShortcutName),
         CreateStartMenuShortcut(plan.main, config.ProgramDirName, config.ShortcutName, icon,
                                 categories)},
        {StartMenuShortcutPath(plan.unin, config.ProgramDirName, plan.uninName),
         CreateStartMenuShortcut(plan.unin, config.ProgramDirName, plan.uninName, icon,
                                 categories)},
    };
    for (const auto &entry : entries) {
        if (entry.written)
            done.log.add(InstallLog::Kind::Shortcut, entry.path);
    }
    for (const auto &entry : entries) {
        if (!entry.written) {
            done.failedPath = entry.path;
            return false;
        }
    }
    return true;
}

// Every part in turn; it stops at the first needed part that fails. Each
// waits on the disk, a tool or the sound server.
Registration registerProduct(const RegistrationPlan &plan, Registration done)
{
    const TConfigFile &config = plan.config;
    const auto failed = [&done](Registration::Failure failure, const QString &path) {
        done.failure = failure;
        done.failedPath = path;
        return done;
    };
    if (!CopyFileOverwrite(plan.program, plan.unin))
        return failed(Registration::Uninstaller, plan.unin);
    done.log.add(InstallLog::Kind::File, plan.unin);
    if (ExtractResourceToFile(QStringLiteral("logo"), QStringLiteral("file"), plan.icon))
        done.log.add(InstallLog::Kind::File, plan.icon);
    if (!createShortcuts(plan, done))
        return failed(Registration::Shortcut, done.failedPath);
    const QString configDat = plan.targetDir + QStringLiteral("/config.dat");
    if (CopyFileOverwrite(plan.configSource, configDat))
        done.log.add(InstallLog::Kind::File, configDat);

    for (const QString &ext : config.AssociatedExts) {
        const QString type = ext.mid(1) + QStringLiteral("File");
        RegisterFileAssociation(ext, type, type, plan.main, type);
    }
    if (!config.ProtocalRootKeyName.isEmpty())
        RegisterUrlProtocol(config.ProtocalRootKeyName, config.Protocalname, plan.main);
    if (!config.RegDllName.isEmpty()) {
        const QString module =
            SoundCapture::registerSource(plan.targetDir + QLatin1Char('/') + config.RegDllName);
        if (!module.isEmpty())
            done.log.add(InstallLog::Kind::SoundSource, module);
    }

    done.log.add(InstallLog::Kind::UninstallKey, UninstallKeyPath(config.SoftId));
    if (!WriteUninstallEntry(config.SoftId, config.ShortcutName, plan.main,
                             QStringLiteral("Velmora software"), config.Version, plan.targetDir))
        return failed(Registration::UninstallEntry,
                      RegistryStore(QStringLiteral("HKEY_LOCAL_MACHINE")).filePath());
    if (!done.log.save())
        return failed(Registration::Record, done.log.filePath());
    return done;
}

} // namespace

// The product's menu and desktop entries, the uninstaller, the uninstall
// entry and the sound source, each noted in the run's log as it is made, in
// the background. The install stops (the failure told and undone) when one
// of the parts the product needs cannot be made.
void TFrmCommInst::RegisterInstallation(const Next &next)
{
    const QString unin = FTargetDir + QLatin1Char('/') + uninstallerName();
    const RegistrationPlan plan{*FConfigFile,
                                FTargetDir,
                                GetExePath(),
                                unin,
                                uninstallShortcutName(),
                                iconPath(),
                                MainProgFullPath(),
                                GetExeDir() + QStringLiteral("config.dat")};
    RunInBackground(
        this,
        [plan, log = *FLog]() {
            return registerProduct(plan, Registration{log, Registration::None, {}});
        },
        [this, next](const Registration &done) {
            *FLog = done.log;
            if (registrationTold(done.failure, done.failedPath)) {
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

// Tells which needed part of the registration could not be written; false
// when there is none.
bool TFrmCommInst::registrationTold(int failure, const QString &path)
{
    if (failure == Registration::None)
        return false;
    const QString shown = QDir::toNativeSeparators(path);
    const QString problem = WriteProblem(QFileInfo(path).path(), 4096, tr("写入失败"));
    if (failure == Registration::Shortcut) {
        installFailed(tr("无法写入快捷方式“%1”：%2").arg(shown, problem), AfterFailure::Retry);
        return true;
    }
    const QString what = failure == Registration::Uninstaller      ? tr("卸载程序")
                         : failure == Registration::UninstallEntry ? tr("卸载信息")
                                                                   : tr("安装记录");
    installFailed(tr("无法写入%1“%2”：%3").arg(what, shown, problem), AfterFailure::Retry);
    return true;
}

void TFrmCommInst::rollBack(const std::function<void()> &then)
{
    RunInBackground(
        this,
        [log = *FLog, earlier = *FEarlierLog, softId = FConfigFile->SoftId]() {
            QStringList folders;
            for (const InstallLog::Item &item : log.items()) {
                if (earlier.items().contains(item))
                    continue;
                switch (item.kind) {
                case InstallLog::Kind::File:
                case InstallLog::Kind::Shortcut:
                    QFile::remove(log.pathOf(item));
                    break;
                case InstallLog::Kind::Folder:
                    folders.prepend(log.pathOf(item));
                    break;
                case InstallLog::Kind::UninstallKey:
                    DeleteUninstallEntry(softId);
                    break;
                case InstallLog::Kind::SoundSource:
                    SoundCapture::unregisterSource(item.value);
                    break;
                }
            }
            if (earlier.items().isEmpty())
                log.remove();
            else
                earlier.save();
            // Innermost first: a folder goes only once it is empty.
            std::sort(folders.begin(), folders.end(),
                      [](const QString &a, const QString &b) { return a.size() > b.size(); });
            for (const QString &folder : qAsConst(folders))
                QDir().rmdir(folder);
            return true;
        },
        [then](bool) { then(); });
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
