#include "core/tapi.h"
#include "httpfixture.h"
#include "support/testenvironment.h"

namespace
{

const QByteArray kSoftDown = "/api/config/soft_down";

HttpFixture::Reply ok(const QByteArray &body)
{
    return {200, body, {}, false};
}

} // namespace

class TestTAPI : public QObject
{
    Q_OBJECT

private:
    HttpFixture *m_server = nullptr;

private slots:
    void init()
    {
        m_server = new HttpFixture;
        QVERIFY(m_server->isListening());
        // A trailing "/" in the setting is not doubled in the addresses.
        qputenv("QUORREL_SERVICE_URL", m_server->url(QStringLiteral("/")).toUtf8());
    }
    void cleanup() { delete m_server; }

    void downloadInfo_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("result");
        QTest::addColumn<QStringList>("values"); // url, ver, framework_url afterwards
        const QByteArray full = R"({"code":0,"data":{"url":"http://dl/x.zip","ver":"3.4.1",)"
                                R"("framework_url":"http://dl/fw.exe","extra":1}})";
        const QStringList given{"in-url", "in-ver", "in-fw"};
        QTest::newRow("full") << full << 200 << true
                              << QStringList{"http://dl/x.zip", "3.4.1", "http://dl/fw.exe"};
        QTest::newRow("byte-order marks")
            << "\xEF\xBB\xBF\xEF\xBB\xBF" + full << 200 << true
            << QStringList{"http://dl/x.zip", "3.4.1", "http://dl/fw.exe"};
        QTest::newRow("data without url") << QByteArray(R"({"data":{"ver":"3.4.1"}})") << 200
                                          << true << QStringList{"", "3.4.1", ""};
        QTest::newRow("no data") << QByteArray(R"({"code":1,"msg":"no such soft"})") << 200 << false
                                 << given;
        QTest::newRow("data not an object")
            << QByteArray(R"({"data":"x"})") << 200 << false << given;
        QTest::newRow("not JSON") << QByteArray("<html>busy</html>") << 200 << false << given;
        QTest::newRow("empty body") << QByteArray() << 200 << false << given;
        QTest::newRow("error status") << full << 500 << false << given;
    }
    void downloadInfo()
    {
        QFETCH(QByteArray, body);
        QFETCH(int, status);
        QFETCH(bool, result);
        QFETCH(QStringList, values);
        m_server->setReply(kSoftDown, {status, body, {}, false});
        m_server->setReply("/api/report/install", ok("ok"));
        TAPI api(QStringLiteral("tvxvideorecord_win"));
        QString url = QStringLiteral("in-url");
        QString ver = QStringLiteral("in-ver");
        QString frameworkUrl = QStringLiteral("in-fw");
        QCOMPARE(api.GetSoftDownloadInfo(url, ver, frameworkUrl), result);
        QCOMPARE((QStringList{url, ver, frameworkUrl}), values);

        // The report carries the version the service gave, or nothing.
        api.ReportInstall();
        QCOMPARE(m_server->targets,
                 (QList<QByteArray>{"/api/config/soft_down?soft_id=tvxvideorecord_win",
                                    "/api/report/install?soft_id=tvxvideorecord_win&curr_ver=" +
                                        (result ? QByteArray("3.4.1") : QByteArray())}));
    }

    void requestHeaders()
    {
        m_server->setReply("/api/report/uninstall", ok(""));
        TAPI(QStringLiteral("id")).ReportUninstall(QStringLiteral("3.3.0"));
        QCOMPARE(m_server->targets,
                 QList<QByteArray>{"/api/report/uninstall?soft_id=id&curr_ver=3.3.0"});
        const QByteArray head = m_server->heads.value(0);
        QVERIFY(head.startsWith("GET "));
        QVERIFY2(head.contains("\r\nContent-Type: application/x-www-form-urlencoded\r\n"), head);
        QVERIFY2(head.contains(
                     "\r\nReferer: " +
                     m_server->url("/api/report/uninstall?soft_id=id&curr_ver=3.3.0").toUtf8() +
                     "\r\n"),
                 head);
    }

    void softIdIsSentAsItIs()
    {
        m_server->setReply(kSoftDown, ok(R"({"data":{}})"));
        TAPI api(QStringLiteral("tvx&x=1 a"));
        QString url, ver, frameworkUrl;
        QVERIFY(api.GetSoftDownloadInfo(url, ver, frameworkUrl));
        // "&" stays a separator of the query; a blank cannot stand in a
        // request line and goes as %20.
        QCOMPARE(m_server->targets, QList<QByteArray>{"/api/config/soft_down?soft_id=tvx&x=1%20a"});
    }

    void bodyIsCutAtTheLimitAndAtAZero()
    {
        QByteArray big(300000, 'x');
        big[99900] = 'y';
        m_server->setReply("/big", ok(big));
        m_server->setReply("/zero", ok(QByteArray("abc\0def", 7)));
        m_server->setReply("/utf8", ok("\xEF\xBB\xBF录屏"));
        const QString text = HttpGet(m_server->url("/big"), 5000);
        QCOMPARE(text.size(), 99901);
        QCOMPARE(text.at(99900), QLatin1Char('y'));
        QCOMPARE(HttpGet(m_server->url("/zero"), 5000), QStringLiteral("abc"));
        QCOMPARE(HttpGet(m_server->url("/utf8"), 5000), QStringLiteral("录屏"));
    }

    void redirectsAreFollowed()
    {
        m_server->setReply("/old", {302, "", "/new", false});
        m_server->setReply("/new", ok("moved here"));
        int code = 0;
        QString text;
        HttpGetEx(m_server->url("/old"), 5000, code, text);
        QCOMPARE(text, QStringLiteral("moved here"));
        QCOMPARE(code, 200);
        QCOMPARE(m_server->targets, (QList<QByteArray>{"/old", "/new"}));
    }

    void failuresGiveAnEmptyText()
    {
        int code = -1;
        QString text = QStringLiteral("old");
        HttpGetEx(m_server->url("/missing"), 5000, code, text);
        QCOMPARE(code, 404);
        QCOMPARE(text, QString());

        m_server->setReply("/stall", {200, "", {}, true});
        HttpGetEx(m_server->url("/stall"), 300, code, text);
        QCOMPARE(text, QString());
        QCOMPARE(code, 0);

        const QString refused = m_server->url("/x");
        m_server->close();
        HttpGetEx(refused, 5000, code, text);
        QCOMPARE(text, QString());
        QCOMPARE(code, 0);
    }

    void aStallingServiceMeansNoInformation()
    {
        m_server->setReply(kSoftDown, {200, "", {}, true});
        TAPI api(QStringLiteral("id"));
        QString url = QStringLiteral("kept");
        QString ver;
        QString frameworkUrl;
        QVERIFY(!api.GetSoftDownloadInfo(url, ver, frameworkUrl));
        QCOMPARE(url, QStringLiteral("kept"));
    }
};

MIRELCAP_TEST_MAIN(TestTAPI)
#include "tst_tapi.moc"
