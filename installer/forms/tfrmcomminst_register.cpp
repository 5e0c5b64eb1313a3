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

// The product's menu and desktop entries, the uninstaller, the uninstall
// entry and the sound source, each noted in the run's log as it is made. The
// install stops (the failure told and undone) when one of the parts the
// product needs cannot be made.
void TFrmCommInst::RegisterInstallation(const Next &next)
{
    const QString unin = FTargetDir + QLatin1Char('/') + uninstallerName();
    RunInBackground(
        this,
        [program = QCoreApplication::applicationFilePath(), unin]() {
            return CopyFileOverwrite(program, unin);
        },
        [this, next, unin](bool copied) {
            if (!copied) {
                registrationFailed(tr("卸载程序"), unin);
                return;
            }
            InstallLog &log = *FLog;
            log.add(InstallLog::Kind::File, unin);
            const QString icon = iconPath();
            if (ExtractResourceToFile(QStringLiteral("logo"), QStringLiteral("file"), icon))
                log.add(InstallLog::Kind::File, icon);
            if (!createShortcuts(log)) {
                rollBack([this]() { endRun(); });
                return;
            }
            const QString configDat = FTargetDir + QStringLiteral("/config.dat");
            if (CopyFileOverwrite(GetExeDir() + QStringLiteral("config.dat"), configDat))
                log.add(InstallLog::Kind::File, configDat);
            registerWithDesktop(next);
        });
}

// File types, the address protocol and the sound source: each waits on a
// tool or the sound server.
void TFrmCommInst::registerWithDesktop(const Next &next)
{
    RunInBackground(
        this,
        [exts = FConfigFile->AssociatedExts, protocolKey = FConfigFile->ProtocalRootKeyName,
         protocolName = FConfigFile->Protocalname, main = MainProgFullPath(),
         filter = FConfigFile->RegDllName.isEmpty()
                      ? QString()
                      : FTargetDir + QLatin1Char('/') + FConfigFile->RegDllName]() {
            for (const QString &ext : exts) {
                const QString type = ext.mid(1) + QStringLiteral("File");
                RegisterFileAssociation(ext, type, type, main, type);
            }
            if (!protocolKey.isEmpty())
                RegisterUrlProtocol(protocolKey, protocolName, main);
            return filter.isEmpty() ? QString() : SoundCapture::registerSource(filter);
        },
        [this, next](const QString &module) {
            if (!module.isEmpty())
                FLog->add(InstallLog::Kind::SoundSource, module);
            if (writeUninstallEntry())
                next();
        });
}

bool TFrmCommInst::writeUninstallEntry()
{
    InstallLog &log = *FLog;
    log.add(InstallLog::Kind::UninstallKey, UninstallKeyPath(FConfigFile->SoftId));
    if (!WriteUninstallEntry(FConfigFile->SoftId, FConfigFile->ShortcutName, MainProgFullPath(),
                             QStringLiteral("Velmora software"), FConfigFile->Version, FTargetDir))
        return registrationFailed(tr("卸载信息"),
                                  RegistryStore(QStringLiteral("HKEY_LOCAL_MACHINE")).filePath());
    if (!log.save())
        return registrationFailed(tr("安装记录"), log.filePath());

    for (const QString &bat : {FConfigFile->AfterInstBat1, FConfigFile->AfterInstBat2}) {
        if (!bat.isEmpty())
            ShellOpenFile(FTargetDir + QLatin1Char('/') + bat);
    }
    return true;
}

// Tells that a part of the registration could not be written and undoes
// the install; false for the caller to stop on.
bool TFrmCommInst::registrationFailed(const QString &what, const QString &path)
{
    installFailed(tr("无法写入%1“%2”：%3")
                      .arg(what, QDir::toNativeSeparators(path),
                           WriteProblem(QFileInfo(path).path(), 4096, tr("写入失败"))),
                  AfterFailure::Retry);
    rollBack([this]() { endRun(); });
    return false;
}

bool TFrmCommInst::createShortcuts(InstallLog &log)
{
    const QString unin = FTargetDir + QLatin1Char('/') + uninstallerName();
    const QString main = MainProgFullPath();
    const QString icon = QFileInfo::exists(iconPath()) ? iconPath() : QString();
    const QString categories = QStringLiteral("AudioVideo;Video;Recorder;");
    const QString uninName = uninstallShortcutName();
    QStringList made;
    const QString menuFolder =
        QFileInfo(StartMenuShortcutPath(main, FConfigFile->ProgramDirName, QString())).path();
    MakeFolders(menuFolder, &made);
    for (const QString &folder : qAsConst(made))
        log.add(InstallLog::Kind::Folder, folder);

    const struct {
        QString path;
        bool written;
    } entries[] = {
        {DesktopShortcutPath(main, FConfigFile->ShortcutName),
         CreateDesktopShortcut(main, FConfigFile->ShortcutName, icon, categories)},
        {StartMenuShortcutPath(main, FConfigFile->ProgramDirName, FConfigFile->ShortcutName),
         CreateStartMenuShortcut(main, FConfigFile->ProgramDirName, FConfigFile->ShortcutName, icon,
                                 categories)},
        {StartMenuShortcutPath(unin, FConfigFile->ProgramDirName, uninName),
         CreateStartMenuShortcut(unin, FConfigFile->ProgramDirName, uninName, icon, categories)},
    };
    for (const auto &entry : entries) {
        if (entry.written)
            log.add(InstallLog::Kind::Shortcut, entry.path);
    }
    for (const auto &entry : entries) {
        if (!entry.written) {
            installFailed(
                tr("无法写入快捷方式“%1”：%2")
                    .arg(QDir::toNativeSeparators(entry.path),
                         WriteProblem(QFileInfo(entry.path).path(), 4096, tr("写入失败"))),
                AfterFailure::Retry);
            return false;
        }
    }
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
