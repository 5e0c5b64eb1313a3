#include "forms/httpdownload.h"
#include "httpfixture.h"
#include "support/testenvironment.h"
#include "testfiles.h"

Q_DECLARE_METATYPE(HttpFixture::Reply)

// The forms' download of whole files from a real HTTP server on 127.0.0.1.
class TestHttpDownload : public QObject
{
    Q_OBJECT

private:
    HttpFixture *m_server = nullptr;
    QTemporaryDir m_dir;

private slots:
    void init()
    {
        m_server = new HttpFixture;
        QVERIFY(m_server->isListening());
    }
    void cleanup() { delete m_server; }

    void download_data()
    {
        QTest::addColumn<HttpFixture::Reply>("reply");
        QTest::addColumn<bool>("saved");
        QByteArray piece(1024 * 1024, Qt::Uninitialized);
        for (int i = 0; i < piece.size(); ++i)
            piece[i] = static_cast<char>(i * 7);
        QTest::newRow("whole file")
            << HttpFixture::Reply{200, piece.repeated(3), {}, false} << true;
        QTest::newRow("error status") << HttpFixture::Reply{404, "missing", {}, false} << false;
        // Longer than any archive of the product: refused when it is said...
        QTest::newRow("says it is too big")
            << HttpFixture::Reply{200, "x", {}, false, 0, false, 400 * 1024 * 1024} << false;
        // ... and when it turns out, without being held in memory.
        QTest::newRow("turns out too big")
            << HttpFixture::Reply{200, piece, {}, false, 0, true} << false;
        // A trickle is no better than a stall.
        QTest::newRow("trickles") << HttpFixture::Reply{200, QByteArray(100, 'x'), {}, false, 2000}
                                  << false;
    }
    void download()
    {
        QFETCH(HttpFixture::Reply, reply);
        QFETCH(bool, saved);
        const QByteArray path = "/file";
        m_server->setReply(path, reply);
        const QString target = m_dir.filePath(QStringLiteral("got.zip"));
        QVERIFY(writeFile(target, "old"));
        HttpDownload download;
        QSignalSpy finished(&download, &HttpDownload::finished);
        download.DownloadToFile(m_server->url(QString::fromLatin1(path)), target);
        // The trickle is given up after its 30 s span.
        QVERIFY(finished.wait(60000));
        QCOMPARE(finished.first().first().toBool(), saved);
        // A failed download keeps the old file, and leaves nothing beside it.
        QCOMPARE(fileBytes(target), saved ? reply.body : QByteArray("old"));
        QCOMPARE(tree(m_dir.path()), QStringList{"got.zip"});
    }
};

MIRELCAP_TEST_MAIN(TestHttpDownload)
#include "tst_httpdownload.moc"
