#pragma once

#include <QString>
#include <QVector>
#include <functional>
#include <memory>

struct zip;

// A zip archive opened for reading (libzip).
class ZipArchive
{
public:
    struct Entry {
        QString name;     // as stored, "/" between folders
        quint64 size = 0; // uncompressed bytes
        bool isFolder = false;
        quint32 unixMode = 0; // permission bits stored by a Unix zip tool, else 0
    };

    ZipArchive();
    ~ZipArchive();

    // Opens the archive and reads its directory; false (with error) when it is
    // missing or not a zip archive.
    bool open(const QString &path, QString *error);
    // Password for encrypted entries.
    void setPassword(const QString &password);
    const QVector<Entry> &entries() const { return m_entries; }
    // Passes entry index's bytes to sink piece by piece; false when the entry
    // cannot be read (damaged, wrong password) or sink returns false.
    bool read(int index, const std::function<bool(const char *, qint64)> &sink);

private:
    struct Closer {
        void operator()(zip *archive) const;
    };
    std::unique_ptr<zip, Closer> m_archive;
    QVector<Entry> m_entries;
};
