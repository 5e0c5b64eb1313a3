/*
 * Builds zip archives, unpacks them with UnzipToFolder and checks both the result and what is then
 * on disk. Before each test or data row, init() points m_zip and m_dest into one temporary folder
 * that the whole class shares; the test fills the archive, extracts it and compares names and
 * bytes. Archives that are refused, broken or too big for the disk must return false and leave no
 * file behind. As the shared folder encloses each m_dest, a file that climbs out by one level
 * would show up there.
 */
#include "core/buildsettings.h"
#include "core/unzip.h"
#include "support/testenvironment.h"
#include "testfiles.h"

#include <QProcess>

#include <sys/stat.h>
#include <zip.h>

namespace
{

struct Entry {
    QByteArray name;
    QByteArray data;
    quint32 mode = 0; // Unix mode stored with the entry, 0 for none
};

// Writes a zip archive with libzip; entries whose name ends with "/" are
// folders. A non-empty password encrypts every file (traditional scheme).
bool writeArchive(const QString &path, const QVector<Entry> &entries,
                  const QByteArray &password = QByteArray())
{
    int error = 0;
    // ZIP_TRUNCATE drops what an earlier data row left, since the rows of one test share the
    // archive's path.
    zip_t *archive =
        zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (!archive)
        return false;
    for (const Entry &entry : entries) {
        zip_int64_t index = -1;
        if (entry.name.endsWith('/')) {
            index = zip_dir_add(archive, entry.name.constData(), ZIP_FL_ENC_UTF_8);
        } else {
            // The last argument 0 leaves the buffer with the caller and libzip does not copy it.
            // The entries must therefore stay alive and unchanged until zip_close(), which is when
            // the data is read.
            zip_source_t *source =
                zip_source_buffer(archive, entry.data.constData(), entry.data.size(), 0);
            index = zip_file_add(archive, entry.name.constData(), source, ZIP_FL_ENC_UTF_8);
            if (index >= 0 && !password.isEmpty())
                zip_file_set_encryption(archive, index, ZIP_EM_TRAD_PKWARE, password.constData());
        }
        if (index < 0)
            return false;
        // Zip keeps the Unix mode in the upper 16 bits of the external attributes: 0100755 is
        // 0x81ED, stored as 0x81ED0000. Entries with mode 0 keep libzip's default attributes.
        if (entry.mode != 0)
            zip_file_set_external_attributes(archive, index, 0, ZIP_OPSYS_UNIX, entry.mode << 16);
    }
    // The archive is compressed and written only here, so a full disk or an unwritable path shows
    // up in this result and not in the calls above.
    return zip_close(archive) == 0;
}

} // namespace

class TestUnzip : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    QString m_zip;
    QString m_dest;

private slots:
    void init()
    {
        // Named after the function alone, while the folder below also takes the row's tag. Each
        // row thus starts with an empty folder, but finds the archive of the row before it.
        m_zip = m_dir.filePath(QString::fromLatin1(QTest::currentTestFunction()) + ".zip");
        m_dest = m_dir.filePath(QString::fromLatin1(QTest::currentTestFunction()) +
                                QString::fromLatin1(QTest::currentDataTag()));
        QDir().mkpath(m_dest);
    }

    void extractsFoldersFilesAndModes()
    {
        QByteArray big(3 * 1024 * 1024, '\0');
        for (int i = 0; i < big.size(); ++i)
            big[i] = static_cast<char>((i * 7919) >> 5);
        // The font has no entry for its folder, unlike the library, so the extractor has to create
        // missing parents itself. The picture carries no mode.
        QVERIFY(writeArchive(m_zip, {{"Mirelcap", "#!/bin/sh\n", 0100755},
                                     {"platforms/", {}, 040755},
                                     {"platforms/libqxcb.so", big, 0100644},
                                     {"water.png", "png"},
                                     {"字体/font.otf", "font"}}));
        // An older copy is replaced.
        QVERIFY(writeFile(m_dest + "/water.png", "an older and longer picture"));

        QVector<int> progress;
        QVERIFY(UnzipToFolder(m_zip, m_dest, ArchivePassword(),
                              [&progress](int percent) { progress.append(percent); }));
        QCOMPARE(tree(m_dest), (QStringList{"Mirelcap", "platforms", "platforms/libqxcb.so",
                                            "water.png", "字体", "字体/font.otf"}));
        QCOMPARE(fileBytes(m_dest + "/platforms/libqxcb.so"), big);
        // The old picture was longer than these three bytes; writing over it without truncating
        // would leave its tail and fail here.
        QCOMPARE(fileBytes(m_dest + "/water.png"), QByteArray("png"));
        QVERIFY(QFileInfo(m_dest + "/Mirelcap").isExecutable());
        QVERIFY(!QFileInfo(m_dest + "/platforms/libqxcb.so").isExecutable());

        QVERIFY(progress.size() > 2);
        QCOMPARE(progress.first(), 0);
        QCOMPARE(progress.last(), 100);
        QVERIFY(std::is_sorted(progress.begin(), progress.end()));
        // Sorted order still allows repeats such as 0, 40, 40, 100. Finding no equal neighbours
        // makes the reports strictly rising, so each percentage comes once.
        QCOMPARE(std::adjacent_find(progress.begin(), progress.end()), progress.end());
    }

    void entriesOutsideTheFolderAreRefused_data()
    {
        QTest::addColumn<QByteArray>("name");
        QTest::newRow("parent") << QByteArray("../evil.sh");
        // Goes down one folder and up two, ending beside m_dest just like the row above; looking
        // only at the start of the name would let it through.
        QTest::newRow("deeper parent") << QByteArray("platforms/../../evil.sh");
        QTest::newRow("absolute") << QByteArray("/tmp/evil.sh");
        // On Linux this is a plain file name and would land inside m_dest, as would the drive
        // row's C: folder. The empty tree below is what catches these two.
        QTest::newRow("backslashes") << QByteArray("..\\evil.sh");
        QTest::newRow("drive") << QByteArray("C:/evil.sh");
    }
    void entriesOutsideTheFolderAreRefused()
    {
        QFETCH(QByteArray, name);
        // The bad name stands between two good ones, so the empty tree also shows that the good
        // entry before it does not stay.
        QVERIFY(writeArchive(m_zip, {{"Mirelcap", "program"}, {name, "evil"}, {"z.txt", "z"}}));
        QVERIFY(!UnzipToFolder(m_zip, m_dest, ArchivePassword(), nullptr));
        // Nothing was written, inside or outside.
        QCOMPARE(tree(m_dest), QStringList());
        QVERIFY(!QFile::exists(m_dir.filePath("evil.sh")));
        QVERIFY(!QFile::exists("/tmp/evil.sh"));
    }

    void harmlessDotsAreAllowed()
    {
        // Only a whole part equal to ".." climbs. Single dots drop out, so ./a/./b..c becomes
        // a/b..c, and ..x keeps its name.
        QVERIFY(writeArchive(m_zip, {{"./a/./b..c", "1"}, {"..x", "2"}}));
        QVERIFY(UnzipToFolder(m_zip, m_dest, ArchivePassword(), nullptr));
        QCOMPARE(tree(m_dest), (QStringList{"..x", "a", "a/b..c"}));
    }

    void aLinkAtTheTargetIsNotFollowed()
    {
        const QString outside = m_dir.filePath("outside.txt");
        QVERIFY(writeFile(outside, "keep"));
        // Opening the target for writing would go through this link and overwrite outside.txt. The
        // link itself has to be replaced by a regular file.
        QVERIFY(QFile::link(outside, m_dest + "/Mirelcap"));
        QVERIFY(writeArchive(m_zip, {{"Mirelcap", "program"}}));
        QVERIFY(UnzipToFolder(m_zip, m_dest, ArchivePassword(), nullptr));
        QCOMPARE(fileBytes(outside), QByteArray("keep"));
        QVERIFY(!QFileInfo(m_dest + "/Mirelcap").isSymLink());
        QCOMPARE(fileBytes(m_dest + "/Mirelcap"), QByteArray("program"));
    }

    void encryptedEntriesNeedThePassword()
    {
        QVERIFY(writeArchive(m_zip, {{"secret.txt", "payload"}}, ArchivePassword().toUtf8()));
        QVERIFY(!UnzipToFolder(m_zip, m_dest, QStringLiteral("wrong"), nullptr));
        // Uses the same folder as the failed attempt, so whatever that one left must not block
        // this one.
        QVERIFY(UnzipToFolder(m_zip, m_dest, ArchivePassword(), nullptr));
        QCOMPARE(fileBytes(m_dest + "/secret.txt"), QByteArray("payload"));
        QCOMPARE(ArchivePassword(), QStringLiteral("405162"));
    }

    void brokenArchivesFail_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        // No bytes means that no file is written. This row has to come first, as the next one
        // leaves its archive at the same path.
        QTest::newRow("missing") << QByteArray();
        // Begins with the signature of a local file header, so looking at the first four bytes is
        // not enough to reject it.
        QTest::newRow("not a zip") << QByteArray("PK\x03\x04 but nothing after it");
    }
    void brokenArchivesFail()
    {
        QFETCH(QByteArray, bytes);
        if (!bytes.isEmpty())
            QVERIFY(writeFile(m_zip, bytes));
        QVERIFY(!UnzipToFolder(m_zip, m_dest, ArchivePassword(), nullptr));
        QCOMPARE(tree(m_dest), QStringList());
    }

    void damagedDataFails()
    {
        // Deflate shrinks data by at most about 1032 to 1, so some 190 bytes or more remain. They
        // start at 30 + 5 = 35 at the earliest, which puts offsets 40 to 59 well inside them.
        QByteArray data(200000, 'a');
        QVERIFY(writeArchive(m_zip, {{"a.txt", data}}));
        QFile file(m_zip);
        QVERIFY(file.open(QIODevice::ReadWrite));
        QByteArray bytes = file.readAll();
        // Flip bytes inside the compressed data (after the 30-byte header and
        // the name).
        for (int i = 40; i < 60; ++i)
            bytes[i] = static_cast<char>(~bytes[i]);
        // Reading moved the position to the end; without going back, the changed bytes would be
        // appended and the original archive would stay intact before them.
        file.seek(0);
        file.write(bytes);
        file.close();
        QVERIFY(!UnzipToFolder(m_zip, m_dest, ArchivePassword(), nullptr));
        QVERIFY(!QFile::exists(m_dest + "/a.txt"));
    }

    // A disk that fills while extracting is named as full, in the user's
    // words, and the file cut short is not left.
    void fullDiskIsSaidSo()
    {
        QVERIFY(QDir().mkpath(m_dest));
        // Mounting needs root, so an ordinary user's run skips the test. The archive lies outside
        // the mount, and only the extracted 1 MiB meets the 64 KiB limit.
        if (QProcess::execute("mount", {"-t", "tmpfs", "-o", "size=64k", "tmpfs", m_dest}) != 0)
            QSKIP("cannot mount a small tmpfs here");
        QVERIFY(writeArchive(m_zip, {{"big.bin", QByteArray(1024 * 1024, 'b')}}));
        UnzipReport report;
        const bool ok = UnzipToFolder(m_zip, m_dest, ArchivePassword(), nullptr, &report);
        // Listed before unmounting, which would uncover the empty folder underneath and hide any
        // leftover. The outcome is checked after it, because a failed QVERIFY returns at once and
        // would leave the mount in place.
        const QStringList left = tree(m_dest);
        QProcess::execute("umount", {"-l", m_dest});
        QVERIFY(!ok);
        QCOMPARE(report.failure, UnzipReport::Write);
        QCOMPARE(report.reason, QStringLiteral("磁盘空间不足"));
        QCOMPARE(left, QStringList());
    }
};

MIRELCAP_TEST_MAIN(TestUnzip)
#include "tst_unzip.moc"
