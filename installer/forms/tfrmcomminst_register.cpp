// The install role of TFrmCommInst, its registration part: menu and desktop
// entries, the uninstaller, the uninstall entry and the sound source, each
// noted in the install log, and the undoing of a failed install.
#include "forms/tfrmcomminst.h"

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
// entry and the sound source, each noted in log as it is made. False (with
// the failure told) when one of the parts the product needs cannot be made.
bool TFrmCommInst::RegisterInstallation(InstallLog &log)
{
    const QString unin = FTargetDir + QLatin1Char('/') + uninstallerName();
    const QString main = MainProgFullPath();
    const auto failed = [this](const QString &what, const QString &path) {
        installFailed(tr("无法写入%1“%2”：%3")
                          .arg(what, QDir::toNativeSeparators(path),
                               WriteProblem(QFileInfo(path).path(), 4096, tr("写入失败"))),
                      AfterFailure::Retry);
        return false;
    };

    if (!CopyFileOverwrite(QCoreApplication::applicationFilePath(), unin))
        return failed(tr("卸载程序"), unin);
    log.add(InstallLog::Kind::File, unin);
    const QString icon = iconPath();
    if (ExtractResourceToFile(QStringLiteral("logo"), QStringLiteral("file"), icon))
        log.add(InstallLog::Kind::File, icon);
    if (!createShortcuts(log))
        return false;
    const QString configDat = FTargetDir + QStringLiteral("/config.dat");
    if (CopyFileOverwrite(GetExeDir() + QStringLiteral("config.dat"), configDat))
        log.add(InstallLog::Kind::File, configDat);

    for (const QString &ext : qAsConst(FConfigFile->AssociatedExts)) {
        const QString type = ext.mid(1) + QStringLiteral("File");
        RegisterFileAssociation(ext, type, type, main, type);
    }
    if (!FConfigFile->ProtocalRootKeyName.isEmpty())
        RegisterUrlProtocol(FConfigFile->ProtocalRootKeyName, FConfigFile->Protocalname, main);
    if (!FConfigFile->RegDllName.isEmpty()) {
        const QString module =
            SoundCapture::registerSource(FTargetDir + QLatin1Char('/') + FConfigFile->RegDllName);
        if (!module.isEmpty())
            log.add(InstallLog::Kind::SoundSource, module);
    }

    log.add(InstallLog::Kind::UninstallKey, UninstallKeyPath(FConfigFile->SoftId));
    if (!WriteUninstallEntry(FConfigFile->SoftId, FConfigFile->ShortcutName, main,
                             QStringLiteral("Velmora software"), FConfigFile->Version, FTargetDir))
        return failed(tr("卸载信息"),
                      RegistryStore(QStringLiteral("HKEY_LOCAL_MACHINE")).filePath());
    if (!log.save())
        return failed(tr("安装记录"), log.filePath());

    for (const QString &bat : {FConfigFile->AfterInstBat1, FConfigFile->AfterInstBat2}) {
        if (!bat.isEmpty())
            ShellOpenFile(FTargetDir + QLatin1Char('/') + bat);
    }
    return true;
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

void TFrmCommInst::rollBack(InstallLog &log, const InstallLog &earlier)
{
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
            DeleteUninstallEntry(FConfigFile->SoftId);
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
