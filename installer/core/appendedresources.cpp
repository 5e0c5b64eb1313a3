/*
 * Finds a block of Qt resources through the trailer at the end of a program file and registers it
 * from a memory mapping.
 */
#include "core/appendedresources.h"
#include "launcher/bundleformat.h"

#include <QResource>
#include <QtEndian>
#include <cstring>

bool AppendedResources::registerFrom(const QString &programFile)
{
    m_file.setFileName(programFile);
    if (!m_file.open(QIODevice::ReadOnly) || m_file.size() < qint64(sizeof(QuorrelBundleTrailer)))
        return false;
    QuorrelBundleTrailer trailer;
    if (!m_file.seek(m_file.size() - qint64(sizeof trailer)) ||
        m_file.read(reinterpret_cast<char *>(&trailer), sizeof trailer) != sizeof trailer ||
        std::memcmp(trailer.magic, QUORREL_BUNDLE_MAGIC, sizeof trailer.magic) != 0)
        return false;
    const quint64 offset = qFromLittleEndian(trailer.resourcesOffset);
    const quint64 size = qFromLittleEndian(trailer.resourcesSize);
    // Subtracting keeps offset + size from wrapping past 64 bits: in a 100-byte file, offset 90
    // leaves 10, so size 20 fails.
    if (size == 0 || offset > quint64(m_file.size()) || size > quint64(m_file.size()) - offset)
        return false;
    // Mapped, not read: the payload is tens of megabytes and most starts
    // never read it.
    const uchar *data = m_file.map(qint64(offset), qint64(size));
    // Qt reads the mapping in place, so m_file must outlive the resources.
    return data && QResource::registerResource(data);
}
