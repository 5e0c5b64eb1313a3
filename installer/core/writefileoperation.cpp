#include "core/writefileoperation.h"
#include "core/fileroutines.h"
#include "core/resourceroutines.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

std::unique_ptr<WriteFileOperation> WriteFileOperation::copyOf(const QString &source,
                                                               const QString &path)
{
    return std::make_unique<WriteFileOperation>(
        path, [source](const QString &target) { return CopyFileOverwrite(source, target); });
}

std::unique_ptr<WriteFileOperation> WriteFileOperation::resource(const QString &name,
                                                                 const QString &path)
{
    return std::make_unique<WriteFileOperation>(path, [name](const QString &target) {
        return ExtractResourceToFile(name, QStringLiteral("file"), target);
    });
}

bool WriteFileOperation::perform(InstallLog &log)
{
    if (!keepAside(log, InstallLog::Kind::File, m_path))
        return false;
    return performOnPath(
        log, InstallLog::Kind::File, m_path, [this]() { return m_write(m_path); },
        QT_TRANSLATE_NOOP("TFrmCommInst", "无法写入“%1”：%2，请选择其他目录"), 4096,
        QT_TRANSLATE_NOOP("TFrmCommInst", "写入失败"));
}

void WriteFileOperation::undo()
{
    ForceDeleteFile(m_path);
}
