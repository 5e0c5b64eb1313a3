#pragma once

#include <QString>
#include <QStringList>
#include <QVector>

// The registry kept in files: one INI-style file per root under the generic
// config folder + "/Quorrel/registry/", a key as a section named by its full
// path, string values only:
//
//   [Software\Microsoft\Windows\CurrentVersion\Uninstall\tvxvideorecord_win]
//   "DisplayName"="..."
//   @="default value"
//
// Key paths and value names compare without regard to case and keep the case
// they were created with. Every change is written to the file at once
// (atomically), so separate processes see each other's changes.
class RegistryStore
{
public:
    explicit RegistryStore(const QString &rootName);

    static QString folder();
    QString filePath() const;

    bool keyExists(const QString &keyPath) const;
    // Creates the key and its missing parents; false when the file cannot be
    // written.
    bool createKey(const QString &keyPath);
    // found (when given) tells an absent value from an empty one.
    QString value(const QString &keyPath, const QString &name, bool *found = nullptr) const;
    bool setValue(const QString &keyPath, const QString &name, const QString &value);
    // The key's value names in creation order.
    QStringList valueNames(const QString &keyPath) const;
    // Direct sub-key names in creation order.
    QStringList subKeys(const QString &keyPath) const;
    // Deletes a key that has no sub-keys; false otherwise.
    bool deleteKey(const QString &keyPath);

    // Deletes keyPath and then its parents, each only while it holds neither
    // values nor sub-keys (keys made only on the way to a deleted one). A
    // store left empty goes with its file and the emptied folders.
    bool pruneEmptyKeys(const QString &keyPath);

    // "a\\b\" and "\a\b" are the key "a\b".
    static QString normalizedPath(const QString &keyPath);

private:
    struct Value {
        QString name;
        QString data;
    };
    struct Key {
        QString path;
        QVector<Value> values;
    };

    void load();
    bool save() const;
    int indexOf(const QString &keyPath) const;

    QString m_rootName;
    QVector<Key> m_keys;
};
