#include "core/installoperation.h"
#include "core/desktopentryoperation.h"
#include "core/fileroutines.h"
#include "core/keepasideoperation.h"
#include "core/makefolderoperation.h"
#include "core/soundsourceoperation.h"
#include "core/uninstallentryoperation.h"
#include "core/writefileoperation.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

bool InstallOperation::logFailed(const InstallLog &log)
{
    m_error = QCoreApplication::translate("TFrmCommInst", "无法写入%1“%2”：%3")
                  .arg(QCoreApplication::translate("TFrmCommInst", "安装记录"),
                       QDir::toNativeSeparators(log.filePath()),
                       WriteProblem(log.installDir(), 4096,
                                    QCoreApplication::translate("TFrmCommInst", "写入失败")));
    return false;
}

std::unique_ptr<InstallOperation>
InstallOperation::forItem(const InstallLog &log, const InstallLog::Item &item, const Scope &scope)
{
    const QString path = log.pathOf(item);
    switch (item.kind) {
    case InstallLog::Kind::File:
        // A hand-edited line cannot reach beyond the install folder.
        if (!IsSameOrInside(QFileInfo(path).path(), scope.installDir))
            return nullptr;
        return std::make_unique<WriteFileOperation>(path, WriteFileOperation::Writer());
    case InstallLog::Kind::Folder:
        return std::make_unique<MakeFolderOperation>(path);
    case InstallLog::Kind::Shortcut:
        return std::make_unique<DesktopEntryOperation>(path, DesktopEntryOperation::Entry{},
                                                       scope.installDir);
    case InstallLog::Kind::UninstallKey:
        return std::make_unique<UninstallEntryOperation>(
            UninstallEntryOperation::Entry{scope.softId, {}, {}, {}, {}, scope.installDir});
    case InstallLog::Kind::SoundSource:
        return std::make_unique<SoundSourceOperation>(item.value);
    case InstallLog::Kind::Replaced:
        return KeepAsideOperation::logged(scope.installDir, item.value);
    }
    return nullptr;
}

bool InstallOperation::keepAside(InstallLog &log, InstallLog::Kind kind, const QString &value)
{
    KeepAsideOperation aside(log.installDir(), log.itemOf(kind, value));
    if (aside.perform(log))
        return true;
    m_error = aside.errorString();
    return false;
}

bool InstallOperation::performOnPath(InstallLog &log, InstallLog::Kind kind, const QString &path,
                                     const std::function<bool()> &act, const char *text,
                                     qint64 neededBytes, const char *fallback)
{
    if (!log.begin(kind, path))
        return logFailed(log);
    if (!act()) {
        m_error = QCoreApplication::translate("TFrmCommInst", text)
                      .arg(QDir::toNativeSeparators(path),
                           WriteProblem(QFileInfo(path).path(), neededBytes,
                                        QCoreApplication::translate("TFrmCommInst", fallback)));
        return false;
    }
    return log.done(kind, path) || logFailed(log);
}
