#include "core/productregistration.h"
#include "core/desktopentryoperation.h"
#include "core/makefolderoperation.h"
#include "core/registryroutines.h"
#include "core/resourceroutines.h"
#include "core/shellroutines.h"
#include "core/soundsourceoperation.h"
#include "core/uninstallentryoperation.h"
#include "core/writefileoperation.h"

#include <QFileInfo>

namespace
{

void addFolders(InstallTransaction::Operations &steps, const QString &folder)
{
    for (const QString &missing : MakeFolderOperation::missingFolders(folder))
        steps.push_back(std::make_unique<MakeFolderOperation>(missing));
}

} // namespace

InstallTransaction::Operations ProductRegistration::steps() const
{
    const Plan &plan = m_plan;
    const TConfigFile &config = plan.config;
    const bool logo = ResourceExists(QStringLiteral("logo"), QStringLiteral("file"));
    InstallTransaction::Operations steps;
    steps.push_back(WriteFileOperation::copyOf(plan.program, plan.unin));
    if (logo)
        steps.push_back(WriteFileOperation::resource(QStringLiteral("logo"), plan.icon));
    const QString desktop = DesktopShortcutPath(plan.main, config.ShortcutName);
    const QString menu =
        StartMenuShortcutPath(plan.main, config.ProgramDirName, config.ShortcutName);
    const QString uninMenu = StartMenuShortcutPath(plan.unin, config.ProgramDirName, plan.uninName);
    addFolders(steps, QFileInfo(desktop).path());
    addFolders(steps, QFileInfo(menu).path());
    const QString categories = QStringLiteral("AudioVideo;Video;Recorder;");
    const QString icon = logo ? plan.icon : QString();
    const struct {
        QString path;
        DesktopEntryOperation::Entry entry;
    } entries[] = {
        {desktop, {config.ShortcutName, plan.main, icon, categories}},
        {menu, {config.ShortcutName, plan.main, icon, categories}},
        {uninMenu, {plan.uninName, plan.unin, icon, categories}},
    };
    for (const auto &entry : entries)
        steps.push_back(
            std::make_unique<DesktopEntryOperation>(entry.path, entry.entry, plan.targetDir));
    if (QFileInfo::exists(plan.configSource))
        steps.push_back(
            WriteFileOperation::copyOf(plan.configSource, plan.targetDir + "/config.dat"));
    if (!config.RegDllName.isEmpty())
        steps.push_back(std::make_unique<SoundSourceOperation>());
    steps.push_back(std::make_unique<UninstallEntryOperation>(UninstallEntryOperation::Entry{
        config.SoftId, config.ShortcutName, plan.main, QStringLiteral("Velmora software"),
        config.Version, plan.targetDir}));
    return steps;
}

bool ProductRegistration::perform(InstallLog &log)
{
    const TConfigFile &config = m_plan.config;
    InstallTransaction transaction(log, {m_plan.targetDir, config.SoftId, {}});
    InstallTransaction::Operations all = steps();
    const bool done = transaction.perform(all);
    log = transaction.log();
    if (!done) {
        m_error = transaction.errorString();
        return false;
    }
    for (const QString &ext : config.AssociatedExts) {
        const QString type = ext.mid(1) + QStringLiteral("File");
        RegisterFileAssociation(ext, type, type, m_plan.main, type);
    }
    if (!config.ProtocalRootKeyName.isEmpty())
        RegisterUrlProtocol(config.ProtocalRootKeyName, config.Protocalname, m_plan.main);
    // The journal it replaces names the same items: a failure here loses
    // nothing.
    log.save();
    return true;
}
