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
    if (!log.begin(InstallLog::Kind::File, m_path))
        return logFailed(log);
    if (!m_write(m_path)) {
        m_error = QCoreApplication::translate("TFrmCommInst", "无法写入“%1”：%2，请选择其他目录")
                      .arg(QDir::toNativeSeparators(m_path),
                           WriteProblem(QFileInfo(m_path).path(), 4096,
                                        QCoreApplication::translate("TFrmCommInst", "写入失败")));
        return false;
    }
    return log.done(InstallLog::Kind::File, m_path) || logFailed(log);
}

void WriteFileOperation::undo()
{
    ForceDeleteFile(m_path);
}
