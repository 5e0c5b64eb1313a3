// Run in a root folder that is no mount point (tests/support/unmounted-root.sh):
// the free space of a folder there is still known, to the installer and to
// the recorder alike.
#include "core/fileroutines.h"
#include "support/testenvironment.h"

#include <QStorageInfo>
#include <folderspace.h>

class TestFreeSpace : public QObject
{
    Q_OBJECT

private slots:
    void folderWithoutMountEntry()
    {
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        // The fixture holds only where the mount table cannot place the folder.
        QVERIFY2(!QStorageInfo(folder.path()).isValid(),
                 "the folder's mount is in the table: not the system this test needs");
        qint64 mb = -1;
        QVERIFY(GetDiskFreeMB(folder.path(), mb));
        QVERIFY2(mb > 0, qPrintable(QString::number(mb)));
        QVERIFY(FolderSpace::availableBytes(folder.path()) > 0);
    }

    void nothingAnswers()
    {
        // A folder that does not exist: unknown, which callers treat as room.
        QCOMPARE(FolderSpace::availableBytes(QStringLiteral("/no/such/folder")), qint64(-1));
        QCOMPARE(FolderSpace::availableBytes(QString()), qint64(-1));
    }
};

int main(int argc, char *argv[])
{
    TestEnvironment environment;
    QCoreApplication app(argc, argv);
    TestFreeSpace test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_freespace.moc"
