/*
 * Keeps the list of created items in memory and as a text file with one item per line: kind, tab,
 * value. add and contains both pass values through storedForm, so different spellings of a path
 * inside the install folder meet as one entry, and pathOf turns the stored form back into an
 * absolute path. Changes made with add reach the disk only through save.
 */
#include "core/installlog.h"
#include "platform/completesave.h"

#include <QDir>
#include <QFile>

namespace
{

// Indexed by Kind when saving and cast back to it when loading, so the order must match the enum.
// The names are the file format: renaming one makes load skip such lines in existing logs.
const char *const kKindNames[] = {"file", "folder", "shortcut", "uninstallkey", "soundsource"};
constexpr int kKindCount = sizeof kKindNames / sizeof kKindNames[0];

} // namespace

InstallLog::InstallLog(const QString &installDir) : m_dir(QDir::cleanPath(installDir)) {}

QString InstallLog::filePath() const
{
    return m_dir + QLatin1Char('/') + fileName();
}

bool InstallLog::load()
{
    m_items.clear();
    QFile file(filePath());
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
    for (const QString &line : lines) {
        // Only the first tab separates, so a value may contain tabs itself. Comments, lines
        // without a tab and unknown kinds are skipped without failing the load.
        const int tab = line.indexOf(QLatin1Char('\t'));
        if (line.startsWith(QLatin1Char('#')) || tab < 0)
            continue;
        const QString kind = line.left(tab);
        for (int k = 0; k < kKindCount; ++k) {
            if (kind == QLatin1String(kKindNames[k]))
                m_items.append({static_cast<Kind>(k), line.mid(tab + 1)});
        }
    }
    return true;
}

bool InstallLog::save() const
{
    QString text = QStringLiteral("# Created by this install; its uninstaller removes these "
                                  "and nothing else.\n");
    for (const Item &item : m_items)
        text += QLatin1String(kKindNames[static_cast<int>(item.kind)]) + QLatin1Char('\t') +
                item.value + QLatin1Char('\n');
    QSaveFile file(filePath());
    const QByteArray bytes = text.toUtf8();
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() &&
           CompleteSave(file);
}

bool InstallLog::remove() const
{
    // A log that is already gone counts as removed.
    return QFile::remove(filePath()) || !QFile::exists(filePath());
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
