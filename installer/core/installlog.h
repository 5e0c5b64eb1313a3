#pragma once

#include <QString>
#include <QVector>

// What one install created, kept beside the program in its install folder
// (like the uninstall logs of the common install tools), so that the
// uninstaller removes exactly that and nothing the user put there. Files
// and folders inside the install folder are kept relative to it, so a moved
// folder still uninstalls; everything else is kept as an absolute path or
// name.
class InstallLog
{
public:
    enum class Kind {
        File,         // a file the install wrote
        Folder,       // a folder the install made (removed only when empty)
        Shortcut,     // a desktop entry (removed only while it still starts this copy)
        UninstallKey, // the uninstall entry's key (removed only while it names this copy)
        SoundSource,  // the sound server's module the install loaded
    };
    struct Item {
        Kind kind;
        QString value;
        bool operator==(const Item &other) const
        {
            return kind == other.kind && value == other.value;
        }
    };

    explicit InstallLog(const QString &installDir);

    static QString fileName() { return QStringLiteral("install.log"); }
    QString filePath() const;
    QString installDir() const { return m_dir; }

    // Reads the log of an earlier install; false when there is none or it
    // cannot be read (the log is then empty).
    bool load();
    // Writes the log (atomically); false when it cannot be written.
    bool save() const;
    bool remove() const;

    // Notes a created item once. File and folder paths may be absolute or
    // relative to the install folder; inside it they are stored relative.
    void add(Kind kind, const QString &value);
    bool contains(Kind kind, const QString &value) const;
    const QVector<Item> &items() const { return m_items; }
    // The absolute path of a File or Folder item.
    QString pathOf(const Item &item) const;

private:
    QString storedForm(Kind kind, const QString &value) const;

    QString m_dir;
    QVector<Item> m_items;
};
