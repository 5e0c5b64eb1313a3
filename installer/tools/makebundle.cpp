// Build-time tool: makes the one-file installer. Usage:
//   makebundle <out> <launcher> <folder> <resources.rcc>
// writes the launcher, the folder's tree packed as one zstd frame, the
// resources and the trailer that finds them (launcher/bundleformat.h).
#include "launcher/bundleformat.h"

#include <QCryptographicHash>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QtEndian>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <unistd.h>
#include <zstd.h>

namespace
{

// The highest level that still packs the Qt libraries within seconds, on
// every core; unpacking speed is the same at every level.
constexpr int kLevel = 19;

// Appends one record: the fixed-size header, then the path and the data without separator or
// padding. Only the two lengths in the header tell where the next record starts.
void appendEntry(QByteArray &out, char type, quint32 mode, const QByteArray &path,
                 const QByteArray &data)
{
    QuorrelBundleEntry entry;
    // Clears any padding in the struct too, so the same input gives the same bytes.
    std::memset(&entry, 0, sizeof entry);
    entry.type = type;
    // Numbers are stored little-endian whatever machine runs the tool.
    entry.mode = qToLittleEndian(mode);
    entry.pathLength = qToLittleEndian(quint32(path.size()));
    entry.dataLength = qToLittleEndian(quint64(data.size()));
    out.append(reinterpret_cast<const char *>(&entry), sizeof entry);
    out.append(path);
    out.append(data);
}

bool packTree(const QString &folder, QByteArray &out)
{
    QStringList paths;
    // Hidden brings in dot files, and System also links whose target does not exist. Links to
    // folders are not followed, so what lies behind them is not packed a second time.
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        paths << QDir(folder).relativeFilePath(it.next());
    // A folder sorts before what it holds.
    std::sort(paths.begin(), paths.end());
    for (const QString &relative : qAsConst(paths)) {
        const QString path = folder + QLatin1Char('/') + relative;
        const QFileInfo info(path);
        const QByteArray name = QFile::encodeName(relative);
        // Has to come before isDir(), which follows links and would turn a link to a folder into a
        // plain folder.
        if (info.isSymLink()) {
            char target[4096];
            // readlink() writes no terminating null; the returned count is the only length there
            // is.
            const ssize_t n = readlink(QFile::encodeName(path).constData(), target, sizeof target);
            if (n <= 0)
                return false;
            appendEntry(out, 'L', 0777, name, QByteArray(target, int(n)));
        } else if (info.isDir()) {
            appendEntry(out, 'D', 0700, name, {});
        } else {
            QFile file(path);
            if (!file.open(QIODevice::ReadOnly)) {
                std::fprintf(stderr, "makebundle: cannot read %s\n", qPrintable(path));
                return false;
            }
            // Only the executable bit is taken over from the disk; other permission differences on
            // the build machine do not reach the bundle.
            appendEntry(out, 'F', info.isExecutable() ? 0755 : 0644, name, file.readAll());
        }
    }
    // The records carry no total count, so an entry of type 'E' closes the sequence. Even an empty
    // folder therefore packs to something.
    appendEntry(out, 'E', 0, {}, {});
    return true;
}

// Returns an empty array on failure. That is unambiguous, because a valid zstd frame is never
// empty.
QByteArray compress(const QByteArray &data)
{
    ZSTD_CCtx *context = ZSTD_createCCtx();
    ZSTD_CCtx_setParameter(context, ZSTD_c_compressionLevel, kLevel);
    // Adds a checksum of the unpacked content to the frame, so unpacking can notice damage.
    ZSTD_CCtx_setParameter(context, ZSTD_c_checksumFlag, 1);
    ZSTD_CCtx_setParameter(context, ZSTD_c_nbWorkers, int(sysconf(_SC_NPROCESSORS_ONLN)));
    ZSTD_CCtx_setPledgedSrcSize(context, quint64(data.size()));
    // The bound is the worst case for this input size, so the output cannot run out of room; the
    // unused rest is cut off below.
    QByteArray out(int(ZSTD_compressBound(size_t(data.size()))), Qt::Uninitialized);
    const size_t n = ZSTD_compress2(context, out.data(), size_t(out.size()), data.constData(),
                                    size_t(data.size()));
    ZSTD_freeCCtx(context);
    if (ZSTD_isError(n)) {
        std::fprintf(stderr, "makebundle: %s\n", ZSTD_getErrorName(n));
        return {};
    }
    out.truncate(int(n));
    return out;
}

bool readFile(const QString &path, QByteArray &data)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "makebundle: cannot read %s\n", qPrintable(path));
        return false;
    }
    data = file.readAll();
    return true;
}

} // namespace

// Exits with 2 for a wrong number of arguments, 1 when reading, packing or writing fails, and 0 on
// success.
int main(int argc, char *argv[])
{
    if (argc != 5) {
        std::fprintf(stderr, "usage: makebundle <out> <launcher> <folder> <resources.rcc>\n");
        return 2;
    }
    QByteArray launcher, resources, tree;
    if (!readFile(QFile::decodeName(argv[2]), launcher) ||
        !readFile(QFile::decodeName(argv[4]), resources) ||
        !packTree(QFile::decodeName(argv[3]), tree))
        return 1;
    const QByteArray frame = compress(tree);
    if (frame.isEmpty())
        return 1;

    // The trailer is written last, behind the parts it describes. With a launcher of 1000 bytes, a
    // frame of 500 and resources of 200, the frame is at 1000, the resources at 1500 and the
    // trailer at 1700.
    QuorrelBundleTrailer trailer;
    std::memcpy(trailer.magic, QUORREL_BUNDLE_MAGIC, sizeof trailer.magic);
    trailer.bundleOffset = qToLittleEndian(quint64(launcher.size()));
    trailer.bundleSize = qToLittleEndian(quint64(frame.size()));
    trailer.resourcesOffset = qToLittleEndian(quint64(launcher.size() + frame.size()));
    trailer.resourcesSize = qToLittleEndian(quint64(resources.size()));
    // Covers the compressed frame only, not the launcher or the resources, and is stored as hex
    // digits.
    const QByteArray hash = QCryptographicHash::hash(frame, QCryptographicHash::Sha256).toHex();
    std::memcpy(trailer.bundleHash, hash.constData(), sizeof trailer.bundleHash);

    QSaveFile out(QFile::decodeName(argv[1]));
    // The parts must be written in the order the offsets above assume. Until commit() succeeds, an
    // earlier output file stays as it was.
    if (!out.open(QIODevice::WriteOnly) || out.write(launcher) != launcher.size() ||
        out.write(frame) != frame.size() || out.write(resources) != resources.size() ||
        out.write(reinterpret_cast<const char *>(&trailer), sizeof trailer) != sizeof trailer ||
        !out.commit()) {
        std::fprintf(stderr, "makebundle: cannot write %s\n", argv[1]);
        return 1;
    }
    // Mode 0755: the bundle begins with the launcher and is itself started as a program.
    QFile::setPermissions(QFile::decodeName(argv[1]),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                              QFileDevice::ReadGroup | QFileDevice::ExeGroup |
                              QFileDevice::ReadOther | QFileDevice::ExeOther);
    return 0;
}
