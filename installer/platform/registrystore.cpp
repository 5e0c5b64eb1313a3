/*
 * Keeps a tree of keys with string values in memory and mirrors it to one text file per root. The
 * constructor reads the file once; after that lookups use only the in-memory list, and each
 * successful change rewrites the whole file through save(). The list is flat: a key is its full
 * path, and the parent and child relation exists only as a shared path prefix. Paths go through
 * normalizedPath() before they are compared or stored, and indexOf() is the lookup the other
 * methods build on.
 */
#include "platform/registrystore.h"
#include "platform/completesave.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTextStream>

namespace
{

QString quoted(const QString &text)
{
    QString out = QStringLiteral("\"");
    for (const QChar c : text) {
        if (c == QLatin1Char('"') || c == QLatin1Char('\\'))
            out += QLatin1Char('\\');
        if (c == QLatin1Char('\n'))
            out += QStringLiteral("\\n");
        else if (c == QLatin1Char('\r'))
            out += QStringLiteral("\\r");
        else
            out += c;
    }
    return out + QLatin1Char('"');
}

// Reads a quoted text starting at pos (at the opening quote); pos ends after
// the closing quote. False when the text is not properly quoted.
bool unquoted(const QString &line, int &pos, QString &text)
{
    if (pos >= line.size() || line.at(pos) != QLatin1Char('"'))
        return false;
    text.clear();
    for (++pos; pos < line.size(); ++pos) {
        QChar c = line.at(pos);
        if (c == QLatin1Char('"')) {
            ++pos;
            return true;
        }
        // An escaped character other than n and r stands for itself, which covers the quote and
        // the backslash. Skipping over it here keeps an escaped quote from ending the text.
        if (c == QLatin1Char('\\') && pos + 1 < line.size()) {
            c = line.at(++pos);
            if (c == QLatin1Char('n'))
                c = QLatin1Char('\n');
            else if (c == QLatin1Char('r'))
                c = QLatin1Char('\r');
        }
        text += c;
    }
    // The line ended before a closing quote.
    return false;
}

} // namespace

RegistryStore::RegistryStore(const QString &rootName) : m_rootName(rootName)
{
    load();
}

QString RegistryStore::folder()
{
    // The trailing slash matters: filePath() appends the file name directly.
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/Quorrel/registry/");
}

QString RegistryStore::filePath() const
{
    return folder() + m_rootName + QStringLiteral(".ini");
}

QString RegistryStore::normalizedPath(const QString &keyPath)
{
    return keyPath.split(QLatin1Char('\\'), Qt::SkipEmptyParts).join(QLatin1Char('\\'));
}

int RegistryStore::indexOf(const QString &keyPath) const
{
    const QString path = normalizedPath(keyPath);
    for (int i = 0; i < m_keys.size(); ++i) {
        if (m_keys.at(i).path.compare(path, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

bool RegistryStore::keyExists(const QString &keyPath) const
{
    return indexOf(keyPath) >= 0;
}

bool RegistryStore::createKey(const QString &keyPath)
{
    const QStringList names = normalizedPath(keyPath).split(QLatin1Char('\\'), Qt::SkipEmptyParts);
    // An empty path, or one of backslashes only, names no key.
    if (names.isEmpty())
        return false;
    bool added = false;
    QString path;
    for (const QString &name : names) {
        path += (path.isEmpty() ? QString() : QStringLiteral("\\")) + name;
        const int index = indexOf(path);
        if (index >= 0) {
            // Keep the stored spelling of existing parents.
            path = m_keys.at(index).path;
            // Later names are added to the stored spelling: with "Software" stored, "SOFTWARE\New"
            // creates "Software\New".
            continue;
        }
        m_keys.append({path, {}});
        added = true;
    }
    // One write covers all the levels added, and none is made when the whole path was there
    // already.
    return !added || save();
}

QString RegistryStore::value(const QString &keyPath, const QString &name, bool *found) const
{
    if (found)
        *found = false;
    const int index = indexOf(keyPath);
    if (index < 0)
        return QString();
    for (const Value &v : m_keys.at(index).values) {
        if (v.name.compare(name, Qt::CaseInsensitive) == 0) {
            if (found)
                *found = true;
            return v.data;
        }
    }
    return QString();
}

bool RegistryStore::setValue(const QString &keyPath, const QString &name, const QString &data)
{
    if (!createKey(keyPath))
        return false;
    // Taken only after createKey(), which guarantees that the index is valid and whose appends may
    // move the list's elements.
    Key &key = m_keys[indexOf(keyPath)];
    for (Value &v : key.values) {
        if (v.name.compare(name, Qt::CaseInsensitive) == 0) {
            v.data = data;
            return save();
        }
    }
    key.values.append({name, data});
    return save();
}

QStringList RegistryStore::subKeys(const QString &keyPath) const
{
    // The closing backslash keeps "a\bc" from counting as a child of "a\b". A further backslash
    // after the prefix marks a deeper descendant, which is left out.
    const QString prefix = normalizedPath(keyPath) + QLatin1Char('\\');
    QStringList names;
    for (const Key &key : m_keys) {
        if (key.path.startsWith(prefix, Qt::CaseInsensitive) &&
            key.path.indexOf(QLatin1Char('\\'), prefix.size()) < 0)
            names.append(key.path.mid(prefix.size()));
    }
    return names;
}

QStringList RegistryStore::valueNames(const QString &keyPath) const
{
    QStringList names;
    const int index = indexOf(keyPath);
    if (index >= 0) {
        for (const Value &v : m_keys.at(index).values)
            names << v.name;
    }
    return names;
}

bool RegistryStore::deleteKey(const QString &keyPath)
{
    const int index = indexOf(keyPath);
    // An absent key also gives false. The key's own values do not prevent deletion and go with it.
    if (index < 0 || !subKeys(keyPath).isEmpty())
        return false;
    m_keys.remove(index);
    return save();
}

void RegistryStore::load()
{
    QFile file(filePath());
    // A file that cannot be opened, such as one not yet written, leaves the store empty.
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return;
    QTextStream in(&file);
    in.setCodec("UTF-8");
    Key *current = nullptr;
    while (!in.atEnd()) {
        const QString line = in.readLine();
        if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'))) {
            const QString path = normalizedPath(line.mid(1, line.size() - 2));
            const int index = indexOf(path);
            if (index < 0)
                m_keys.append({path, {}});
            // Appending to m_keys may move its elements, so the pointer is taken anew at each
            // section line, the only place where the list grows here. A repeated section continues
            // the existing key.
            current = &m_keys[index < 0 ? m_keys.size() - 1 : index];
            continue;
        }
        if (!current)
            continue;
        // A damaged line is skipped; the rest of the store stays usable.
        Value v;
        int pos = 0;
        // The default value has an empty name; pos 1 puts the "=" check below at the same place as
        // after a quoted name.
        if (line.startsWith(QLatin1Char('@')))
            pos = 1;
        else if (!unquoted(line, pos, v.name))
            continue;
        if (pos >= line.size() || line.at(pos) != QLatin1Char('=') ||
            !unquoted(line, ++pos, v.data))
            continue;
        current->values.append(v);
    }
}

bool RegistryStore::pruneEmptyKeys(const QString &keyPath)
{
    bool changed = false;
    // Walks "a\b\c", "a\b", "a". For a path without a backslash lastIndexOf() gives -1; qMax turns
    // that into 0, so the path becomes empty and the loop ends, whereas left(-1) would return the
    // whole path again.
    for (QString path = normalizedPath(keyPath); !path.isEmpty();
         path = path.left(qMax(0, path.lastIndexOf(QLatin1Char('\\'))))) {
        const int index = indexOf(path);
        // The key may have been deleted already; its parents are still looked at.
        if (index < 0)
            continue;
        if (!m_keys.at(index).values.isEmpty() || !subKeys(path).isEmpty())
            break;
        m_keys.remove(index);
        changed = true;
    }
    if (!m_keys.isEmpty())
        return !changed || save();
    QFile::remove(filePath());
    // Only when empty: another root's file may still be there.
    QDir().rmdir(folder());
    // Without cleanPath() the trailing slash would make path() return the registry folder itself
    // instead of its parent. rmdir() removes only an empty folder.
    QDir().rmdir(QFileInfo(QDir::cleanPath(folder())).path());
    return !QFileInfo::exists(filePath());
}

bool RegistryStore::save() const
{
    if (!QDir().mkpath(folder()))
        return false;
    // QSaveFile collects the new content apart, so the old file stays whole until the commit.
    QSaveFile file(filePath());
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text))
        return false;
    QTextStream out(&file);
    out.setCodec("UTF-8");
    for (const Key &key : m_keys) {
        out << '[' << key.path << "]\n";
        for (const Value &v : key.values)
            out << (v.name.isEmpty() ? QStringLiteral("@") : quoted(v.name)) << '='
                << quoted(v.data) << '\n';
    }
    // The stream buffers its text; what is not flushed would be missing from the file when it is
    // completed.
    out.flush();
    return CompleteSave(file);
}
