/*
 * Reads zip archives through libzip: open lists the entries, and read streams one entry's unpacked
 * bytes to a callback. An entry's position in m_entries is its libzip index, so callers pass that
 * position to read. open must succeed first, and setPassword, if needed, comes between the two,
 * because the password belongs to the open archive.
 */
#include "platform/ziparchive.h"

#include <QFile>

#include <zip.h>

namespace
{

struct FileCloser {
    void operator()(zip_file_t *file) const { zip_fclose(file); }
};

constexpr quint32 kUnixFileTypeMask = 0170000;
constexpr quint32 kUnixRegularFile = 0100000;

} // namespace

void ZipArchive::Closer::operator()(zip *archive) const
{
    // Closes without writing anything back, as the archive is only read.
    zip_discard(archive);
}

ZipArchive::ZipArchive() = default;
ZipArchive::~ZipArchive() = default;

bool ZipArchive::open(const QString &path, QString *error)
{
    int code = 0;
    m_archive.reset(zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &code));
    m_entries.clear();
    if (!m_archive) {
        zip_error_t zipError;
        // There is no archive to ask for the message, so it is built from the code.
        zip_error_init_with_code(&zipError, code);
        *error = QString::fromUtf8(zip_error_strerror(&zipError));
        zip_error_fini(&zipError);
        return false;
    }
    const zip_int64_t count = zip_get_num_entries(m_archive.get(), 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        zip_stat_t info;
        if (zip_stat_index(m_archive.get(), static_cast<zip_uint64_t>(i), 0, &info) != 0) {
            *error = QString::fromUtf8(zip_strerror(m_archive.get()));
            return false;
        }
        Entry entry;
        entry.name = QString::fromUtf8(info.name);
        entry.size = (info.valid & ZIP_STAT_SIZE) ? info.size : 0;
        entry.isFolder = entry.name.endsWith(QLatin1Char('/'));
        zip_uint8_t system = 0;
        zip_uint32_t attributes = 0;
        if (zip_file_get_external_attributes(m_archive.get(), static_cast<zip_uint64_t>(i), 0,
                                             &system, &attributes) == 0 &&
            system == ZIP_OPSYS_UNIX) {
            // The upper 16 bits hold the Unix mode. With 0100755 there, the type mask gives
            // 0100000, a regular file, and 0777 leaves 0755.
            const quint32 mode = attributes >> 16;
            // Only a regular file's permission bits are kept: a stored link
            // or device becomes a plain file.
            if ((mode & kUnixFileTypeMask) == kUnixRegularFile)
                entry.unixMode = mode & 0777;
        }
        m_entries.append(entry);
    }
    return true;
}

void ZipArchive::setPassword(const QString &password)
{
    // A null password unsets the default one.
    zip_set_default_password(m_archive.get(),
                             password.isEmpty() ? nullptr : password.toUtf8().constData());
}

bool ZipArchive::read(int index, const std::function<bool(const char *, qint64)> &sink)
{
    std::unique_ptr<zip_file_t, FileCloser> file(
        zip_fopen_index(m_archive.get(), static_cast<zip_uint64_t>(index), 0));
    if (!file)
        return false;
    char buffer[64 * 1024];
    for (;;) {
        const zip_int64_t n = zip_fread(file.get(), buffer, sizeof buffer);
        // Earlier pieces may already have reached sink when a later one fails, so on false the
        // caller can hold a partial entry.
        if (n < 0)
            return false;
        if (n == 0)
            return true;
        if (!sink(buffer, n))
            return false;
    }
}
