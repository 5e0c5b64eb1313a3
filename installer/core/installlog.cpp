#include "core/installlog.h"
#include "platform/completesave.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <unistd.h>

namespace
{

const char *const kKindNames[] = {"file",         "folder",      "shortcut",
                                  "uninstallkey", "soundsource", "replaced"};
constexpr int kKindCount = sizeof kKindNames / sizeof kKindNames[0];
const QString kHeader = QStringLiteral("# Created by this install; its uninstaller removes these "
                                       "and nothing else.");
const QString kPending = QStringLiteral("pending");
const QString kRemoved = QStringLiteral("removed");

int kindIndex(const QString &name)
{
    for (int k = 0; k < kKindCount; ++k) {
        if (name == QLatin1String(kKindNames[k]))
            return k;
    }
    return -1;
}

// Only a file that begins with the line every log of ours begins with is
// ours: a user's "install.log" is neither read nor written.
bool isOurLog(QFile &file)
{
    return file.readLine(4096).trimmed() == kHeader.toUtf8();
}

} // namespace

QString InstallLog::kindName(Kind kind)
{
    return QLatin1String(kKindNames[static_cast<int>(kind)]);
}

bool InstallLog::kindOf(const QString &name, Kind &kind)
{
    const int index = kindIndex(name);
    if (index >= 0)
        kind = static_cast<Kind>(index);
    return index >= 0;
}

InstallLog::InstallLog(const QString &installDir) : m_dir(QDir::cleanPath(installDir)) {}

QString InstallLog::filePath() const
{
    return m_dir + QLatin1Char('/') + fileName();
}

bool InstallLog::load()
{
    m_items.clear();
    m_pending.clear();
    QFile file(filePath());
    if (!file.open(QIODevice::ReadOnly) || !isOurLog(file))
        return false;
    const QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
    for (const QString &line : lines) {
        QStringList fields = line.split(QLatin1Char('\t'));
        if (line.startsWith(QLatin1Char('#')) || fields.size() < 2)
            continue;
        QString state;
        if (fields.first() == kPending || fields.first() == kRemoved)
            state = fields.takeFirst();
        const int kind = kindIndex(fields.first());
        if (kind < 0 || fields.size() < 2)
            continue;
        // A value may hold tabs: everything after the kind is the value.
        const Item item{static_cast<Kind>(kind), QStringList(fields.mid(1)).join('\t')};
        if (state == kRemoved) {
            m_items.removeAll(item);
            m_pending.removeAll(item);
            continue;
        }
        if (!m_items.contains(item))
            m_items.append(item);
        if (state == kPending && !m_pending.contains(item))
            m_pending.append(item);
        else if (state.isEmpty())
            m_pending.removeAll(item);
    }
    return true;
}

bool InstallLog::save() const
{
    QString text = kHeader + QLatin1Char('\n');
    for (const Item &item : m_items)
        text += (m_pending.contains(item) ? kPending + QLatin1Char('\t') : QString()) +
                kindName(item.kind) + QLatin1Char('\t') + item.value + QLatin1Char('\n');
    QFile existing(filePath());
    if (existing.exists() && !(existing.open(QIODevice::ReadOnly) && isOurLog(existing)))
        return false;
    QSaveFile file(filePath());
    const QByteArray bytes = text.toUtf8();
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() &&
           CompleteSave(file);
}

bool InstallLog::remove() const
{
    QFile existing(filePath());
    if (!existing.exists())
        return true;
    if (!(existing.open(QIODevice::ReadOnly) && isOurLog(existing)))
        return false;
    existing.close();
    return QFile::remove(filePath()) || !QFile::exists(filePath());
}

bool InstallLog::append(const QString &state, const Item &item)
{
    QFile file(filePath());
    const bool fresh = !file.exists();
    if (!fresh && !(file.open(QIODevice::ReadOnly) && isOurLog(file)))
        return false;
    file.close();
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append))
        return false;
    QString line = (state.isEmpty() ? QString() : state + QLatin1Char('\t')) + kindName(item.kind) +
                   QLatin1Char('\t') + item.value + QLatin1Char('\n');
    if (fresh)
        line.prepend(kHeader + QLatin1Char('\n'));
    const QByteArray bytes = line.toUtf8();
    // On the disk before the step it notes touches anything.
    return file.write(bytes) == bytes.size() && file.flush() && ::fsync(file.handle()) == 0;
}

bool InstallLog::begin(Kind kind, const QString &value)
{
    const Item item{kind, storedForm(kind, value)};
    if (!append(kPending, item))
        return false;
    if (!m_items.contains(item))
        m_items.append(item);
    if (!m_pending.contains(item))
        m_pending.append(item);
    return true;
}

bool InstallLog::done(Kind kind, const QString &value)
{
    const Item item{kind, storedForm(kind, value)};
    if (!append(QString(), item))
        return false;
    if (!m_items.contains(item))
        m_items.append(item);
    m_pending.removeAll(item);
    return true;
}

bool InstallLog::removed(Kind kind, const QString &value)
{
    const Item item{kind, storedForm(kind, value)};
    if (!m_items.contains(item))
        return true;
    if (!append(kRemoved, item))
        return false;
    m_items.removeAll(item);
    m_pending.removeAll(item);
    return true;
}

QString InstallLog::storedForm(Kind kind, const QString &value) const
{
    if (kind != Kind::File && kind != Kind::Folder)
        return value;
    const QString path = QDir::cleanPath(QDir(m_dir).absoluteFilePath(value));
    if (path == m_dir)
        return QStringLiteral(".");
    // The slash keeps /opt/app2/x from passing as part of /opt/app, while /opt/app/bin/x becomes
    // bin/x.
    if (path.startsWith(m_dir + QLatin1Char('/')))
        return path.mid(m_dir.size() + 1);
    return path;
}

void InstallLog::add(Kind kind, const QString &value)
{
    const Item item{kind, storedForm(kind, value)};
    if (!m_items.contains(item))
        m_items.append(item);
}

bool InstallLog::contains(Kind kind, const QString &value) const
{
    return m_items.contains(Item{kind, storedForm(kind, value)});
}

QString InstallLog::pathOf(const Item &item) const
{
    if (QDir::isAbsolutePath(item.value))
        return QDir::cleanPath(item.value);
    return QDir::cleanPath(m_dir + QLatin1Char('/') + item.value);
}
