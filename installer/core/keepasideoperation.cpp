#include "core/keepasideoperation.h"
#include "core/fileroutines.h"
#include "platform/completesave.h"
#include "platform/registrystore.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>

#include <cstdio>
#include <fcntl.h>

namespace
{

const QString kRoot = QStringLiteral("HKEY_LOCAL_MACHINE");

bool exists(const QString &path)
{
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

bool moveFile(const QString &from, const QString &to)
{
    return ::renameat2(AT_FDCWD, QFile::encodeName(from).constData(), AT_FDCWD,
                       QFile::encodeName(to).constData(), RENAME_NOREPLACE) == 0;
}

bool writeAtomically(const QString &path, const QByteArray &bytes)
{
    QSaveFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() &&
           CompleteSave(file);
}

} // namespace

KeepAsideOperation::KeepAsideOperation(const QString &installDir, const InstallLog::Item &original)
    : m_installDir(installDir), m_original(original)
{
    const QByteArray key =
        InstallLog::kindName(original.kind).toUtf8() + '\t' + original.value.toUtf8();
    m_aside = QStringLiteral(".replaced-") +
              QString::fromLatin1(
                  QCryptographicHash::hash(key, QCryptographicHash::Sha1).toHex().left(16));
}

std::unique_ptr<KeepAsideOperation> KeepAsideOperation::logged(const QString &installDir,
                                                               const QString &value)
{
    const QStringList fields = value.split(QLatin1Char('\t'));
    InstallLog::Kind kind;
    if (fields.size() < 3 || !InstallLog::kindOf(fields.at(1), kind) ||
        fields.first().contains(QLatin1Char('/')) || !fields.first().startsWith('.'))
        return nullptr;
    auto operation = std::make_unique<KeepAsideOperation>(
        installDir, InstallLog::Item{kind, QStringList(fields.mid(2)).join(QLatin1Char('\t'))});
    operation->m_aside = fields.first();
    // A hand-edited line puts nothing back beyond the install's places.
    const QString original = operation->originalPath();
    if ((kind == InstallLog::Kind::File &&
         !IsSameOrInside(QFileInfo(original).path(), installDir)) ||
        (kind == InstallLog::Kind::Shortcut && !original.endsWith(QLatin1String(".desktop"))) ||
        kind == InstallLog::Kind::Folder || kind == InstallLog::Kind::SoundSource ||
        kind == InstallLog::Kind::Replaced)
        return nullptr;
    return operation;
}

QString KeepAsideOperation::value() const
{
    return m_aside + QLatin1Char('\t') + InstallLog::kindName(m_original.kind) + QLatin1Char('\t') +
           m_original.value;
}

QString KeepAsideOperation::asidePath() const
{
    return m_installDir + QLatin1Char('/') + m_aside;
}

QString KeepAsideOperation::originalPath() const
{
    return InstallLog(m_installDir).pathOf(m_original);
}

bool KeepAsideOperation::perform(InstallLog &log)
{
    const bool key = m_original.kind == InstallLog::Kind::UninstallKey;
    RegistryStore store(kRoot);
    if (key ? !store.keyExists(m_original.value) : !exists(originalPath()))
        return true;
    for (const InstallLog::Item &item : log.items()) {
        const auto kept =
            item.kind == InstallLog::Kind::Replaced ? logged(m_installDir, item.value) : nullptr;
        if (kept && kept->m_original == m_original)
            return true;
    }
    // A name of the user's is never taken.
    while (exists(asidePath()))
        m_aside += QLatin1Char('_');
    const QString logged = value();
    if (!log.begin(InstallLog::Kind::Replaced, logged))
        return logFailed(log);
    bool kept = false;
    if (key) {
        QJsonObject values;
        for (const QString &name : store.valueNames(m_original.value))
            values.insert(name, store.value(m_original.value, name));
        kept = writeAtomically(asidePath(), QJsonDocument(values).toJson());
    } else if (m_original.kind == InstallLog::Kind::File) {
        kept = moveFile(originalPath(), asidePath());
    } else {
        // An entry lives outside the install folder, maybe on another disk.
        QFile entry(originalPath());
        kept = entry.open(QIODevice::ReadOnly) && writeAtomically(asidePath(), entry.readAll());
    }
    if (!kept) {
        m_error = QCoreApplication::translate("TFrmCommInst", "无法写入“%1”：%2，请选择其他目录")
                      .arg(QDir::toNativeSeparators(asidePath()),
                           WriteProblem(m_installDir, 4096,
                                        QCoreApplication::translate("TFrmCommInst", "写入失败")));
        return false;
    }
    return log.done(InstallLog::Kind::Replaced, logged) || logFailed(log);
}

void KeepAsideOperation::undo()
{
    if (!exists(asidePath()))
        return;
    const QString original = originalPath();
    switch (m_original.kind) {
    case InstallLog::Kind::UninstallKey: {
        QFile file(asidePath());
        if (!file.open(QIODevice::ReadOnly))
            return;
        const QJsonObject values = QJsonDocument::fromJson(file.readAll()).object();
        RegistryStore store(kRoot);
        store.deleteKey(m_original.value);
        if (!store.createKey(m_original.value))
            return;
        for (auto value = values.constBegin(); value != values.constEnd(); ++value)
            store.setValue(m_original.value, value.key(), value.value().toString());
        break;
    }
    case InstallLog::Kind::File:
        if (exists(original))
            ForceDeleteFile(original);
        moveFile(asidePath(), original);
        break;
    default: {
        QFile kept(asidePath());
        if (!kept.open(QIODevice::ReadOnly) || !writeAtomically(original, kept.readAll()))
            return;
        break;
    }
    }
    drop();
}

void KeepAsideOperation::drop()
{
    if (exists(asidePath()))
        ForceDeleteFile(asidePath());
}
