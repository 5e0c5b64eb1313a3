#pragma once

#include <QString>
#include <QVector>

// What one install created, kept beside the program in its install folder
// (like the uninstall logs of the common install tools), so that the
// uninstaller removes exactly that and nothing the user put there. Files
// and folders inside the install folder are kept relative to it, so a moved
// folder still uninstalls; everything else is kept as an absolute path or
// name.
//
// The log is a journal: a step is noted as begun before it touches
// anything and as done after, and an undone one as removed, each line on
// the disk before the step goes on. A run that is killed or crashes thus
// leaves a log that names everything it may have made, which the next
// install adopts and any uninstall undoes. A finished run rewrites the log
// in the plain form of one "kind<TAB>value" line per item, which installs
// made before the journal wrote and read; their readers skip the journal's
// other lines.
class InstallLog
{
public:
    enum class Kind {
        File,         // a file the install wrote
        Folder,       // a folder the install made (removed only when empty)
        Shortcut,     // a desktop entry (removed only while it still starts this copy)
        UninstallKey, // the uninstall entry's key (removed only while it names this copy)
        SoundSource,  // the tag of the sound server's module the install loaded
        Replaced,     // what a step replaced, kept aside until the run is done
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

    // Reads the log of an earlier install; false when there is none, it
    // cannot be read, or the file of that name is not a log of ours (the log
    // is then empty).
    bool load();
    // Writes the log in its plain form (atomically); false when it cannot be
    // written.
    bool save() const;
    bool remove() const;

    // The journal: each appends its line and waits until it is on the disk;
    // false (and nothing noted) when it cannot be written, and the step must
    // then not be done. A file of that name that is not a log of ours is
    // never written to.
    bool begin(Kind kind, const QString &value);
    bool done(Kind kind, const QString &value);
    bool removed(Kind kind, const QString &value);

    // Notes a created item once, in memory only. File and folder paths may
    // be absolute or relative to the install folder; inside it they are
    // stored relative.
    void add(Kind kind, const QString &value);
    bool contains(Kind kind, const QString &value) const;
    // The item as the log keeps it (paths inside the install folder relative).
    Item itemOf(Kind kind, const QString &value) const { return {kind, storedForm(kind, value)}; }
    static QString kindName(Kind kind);
    // The kind of that name; false when there is none.
    static bool kindOf(const QString &name, Kind &kind);
    // Begun or done, and not removed since, in the order first noted.
    const QVector<Item> &items() const { return m_items; }
    // Begun and never marked done: a run ended during that step.
    bool isPending(const Item &item) const { return m_pending.contains(item); }
    // The absolute path of a File or Folder item.
    QString pathOf(const Item &item) const;

private:
    QString storedForm(Kind kind, const QString &value) const;
    bool append(const QString &state, const Item &item);

    QString m_dir;
    QVector<Item> m_items;
    QVector<Item> m_pending;
};
