/*
 * Runs the service calls against a local HTTP server and checks both what is sent and what is made
 * of the answers. A test first sets the server's replies, then makes a call through a helper that
 * waits for its callback, and last compares the result and the request targets the server noted.
 * The service address reaches the code through an environment variable, which is set anew for each
 * test because each gets its own server. Failures are covered too: error statuses, refused
 * connections, stalled replies and ones that arrive too slowly.
 */
#include "core/tapi.h"
#include "httpfixture.h"
#include "support/testenvironment.h"

namespace
{

// A call that never answers leaves the caller's checks to fail on what is missing.
void waitForAnswer(const bool &answered)
{
    // Waiting this way keeps the event loop running, which the callbacks and the server in this
    // same process need. The flag is taken by reference because the callback sets it in the
    // caller's frame during the wait.
    if (!QTest::qWaitFor([&answered] { return answered; }, 60000))
        qWarning("no answer within a minute");
}

const QByteArray kSoftDown = "/api/config/soft_down";

HttpFixture::Reply ok(const QByteArray &body)
{
    // The fields are the status, the body, the redirect target and whether the reply stalls. A
    // fifth, used in one test, sets the pause between bytes in milliseconds.
    return {200, body, {}, false};
}

// The requests run beside the event loop: these wait for their answers, so
// the checks read them as results.

// The download information: found, and url, ver and framework_url.
QStringList askDownloadInfo(TAPI &api, bool *found)
{
    // The callback writes to locals of this function, so the context is given the same lifetime: a
    // call bound to it has no reason to outlive them.
    QObject context;
    QStringList values;
    bool answered = false;
    api.GetSoftDownloadInfo(&context, [&](bool wasFound, const QString &url, const QString &ver,
                                          const QString &frameworkUrl) {
        answered = true;
        *found = wasFound;
        // The order is the one used in the "values" column of the test table.
        values = QStringList{url, ver, frameworkUrl};
    });
    waitForAnswer(answered);
    return values;
}

// Works for any call that takes a context and a callback without arguments: the caller passes a
// lambda that starts the call, and this supplies both and waits.
void waitForReport(const std::function<void(QObject *, std::function<void()>)> &report)
{
    QObject context;
    bool answered = false;
    report(&context, [&answered] { answered = true; });
    waitForAnswer(answered);
}

QString get(const QString &url, int timeoutMs, int *code = nullptr)
{
    QObject context;
    QString text;
    bool answered = false;
    HttpGetEx(url, timeoutMs, &context, [&](int responseCode, const QString &body) {
        answered = true;
        text = body;
        // The status is optional. If no answer comes, the caller's value stays as it was, which is
        // why the tests preset it.
        if (code)
            *code = responseCode;
    });
    waitForAnswer(answered);
    return text;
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
        // A new server for every test and every table row starts with an empty list of targets, so
        // a test can compare the whole list and also catch requests that should not have been
        // made.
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
        QTest::addColumn<QStringList>("values"); // url, ver, framework_url when found
        const QByteArray full = R"({"code":0,"data":{"url":"http://dl/x.zip","ver":"3.4.1",)"
                                R"("framework_url":"http://dl/fw.exe","extra":1}})";
        // When nothing is found the three texts still arrive, all empty.
        const QStringList none{"", "", ""};
        QTest::newRow("full") << full << 200 << true
                              << QStringList{"http://dl/x.zip", "3.4.1", "http://dl/fw.exe"};
        // Two marks in a row come before the JSON; both must be removed, or the parser would
        // reject the text.
        QTest::newRow("byte-order marks")
            << "\xEF\xBB\xBF\xEF\xBB\xBF" + full << 200 << true
            << QStringList{"http://dl/x.zip", "3.4.1", "http://dl/fw.exe"};
        // Found means that "data" is an object, not that it is complete. A caller may get true
        // with an empty url and has to check for that.
        QTest::newRow("data without url") << QByteArray(R"({"data":{"ver":"3.4.1"}})") << 200
                                          << true << QStringList{"", "3.4.1", ""};
        QTest::newRow("no data") << QByteArray(R"({"code":1,"msg":"no such soft"})") << 200 << false
                                 << none;
        QTest::newRow("data not an object")
            << QByteArray(R"({"data":"x"})") << 200 << false << none;
        QTest::newRow("not JSON") << QByteArray("<html>busy</html>") << 200 << false << none;
        QTest::newRow("empty body") << QByteArray() << 200 << false << none;
        // The body is the valid one from the first row, so only the status can make this fail.
        QTest::newRow("error status") << full << 500 << false << none;
    }
    void downloadInfo()
    {
        QFETCH(QByteArray, body);
        QFETCH(int, status);
        QFETCH(bool, result);
        QFETCH(QStringList, values);
        m_server->setReply(kSoftDown, {status, body, {}, false});
        // This route could answer too, but the list of targets below shows that asking for the
        // download information sends no report.
        m_server->setReply("/api/report/install", ok("ok"));
        TAPI api(QStringLiteral("tvxvideorecord_win"));
        // Starts as the opposite of the expected result, so a callback that does not run cannot
        // pass by accident.
        bool found = !result;
        QCOMPARE(askDownloadInfo(api, &found), values);
        QCOMPARE(found, result);

        QCOMPARE(m_server->targets,
                 QList<QByteArray>{"/api/config/soft_down?soft_id=tvxvideorecord_win"});
    }

    void queryValuesAreEncoded_data()
    {
        QTest::addColumn<QString>("softId");
        QTest::addColumn<QString>("version");
        QTest::addColumn<QByteArray>("query");
        QTest::newRow("plain") << "tvxvideorecord_win"
                               << "3.3.0"
                               << QByteArray("soft_id=tvxvideorecord_win&curr_ver=3.3.0");
        QTest::newRow("empty version") << "id"
                                       << "" << QByteArray("soft_id=id&curr_ver=");
        // A service's text cannot add a parameter of its own.
        QTest::newRow("parameter in the version")
            << "id"
            << "9.9&soft_id=evil" << QByteArray("soft_id=id&curr_ver=9.9%26soft_id%3Devil");
        // A blank is sent as %20 rather than "+", and a real plus as %2B, since servers commonly
        // read "+" in a query as a blank. An unescaped "#" would cut the query off there.
        QTest::newRow("blank, percent, plus, hash")
            << "a b"
            << "1%+#2" << QByteArray("soft_id=a%20b&curr_ver=1%25%2B%232");
        // Text is turned into UTF-8 first and then escaped byte by byte: each of the two
        // characters gives three bytes.
        QTest::newRow("not ASCII") << "录屏"
                                   << "v3" << QByteArray("soft_id=%E5%BD%95%E5%B1%8F&curr_ver=v3");
    }
    void queryValuesAreEncoded()
    {
        QFETCH(QString, softId);
        QFETCH(QString, version);
        QFETCH(QByteArray, query);
        m_server->setReply("/api/report/install", ok("{}"));
        m_server->setReply("/api/report/uninstall", ok("{}"));
        TAPI api(softId);
        // The first report is answered before the second starts, so the order of the targets below
        // is fixed.
        waitForReport([&](QObject *context, std::function<void()> done) {
            api.ReportInstall(version, context, done);
        });
        waitForReport([&](QObject *context, std::function<void()> done) {
            api.ReportUninstall(version, context, done);
        });
        QCOMPARE(m_server->targets, (QList<QByteArray>{"/api/report/install?" + query,
                                                       "/api/report/uninstall?" + query}));
    }

    void requestHeaders()
    {
        m_server->setReply("/api/report/uninstall", ok(""));
        TAPI api(QStringLiteral("id"));
        waitForReport([&](QObject *context, std::function<void()> done) {
            api.ReportUninstall(QStringLiteral("3.3.0"), context, done);
        });
        QCOMPARE(m_server->targets,
                 QList<QByteArray>{"/api/report/uninstall?soft_id=id&curr_ver=3.3.0"});
        // Taking the value this way gives an empty text when no request came, so the checks below
        // fail instead of the program stopping.
        const QByteArray head = m_server->heads.value(0);
        QVERIFY(head.startsWith("GET "));
        QVERIFY2(head.contains("\r\nContent-Type: application/x-www-form-urlencoded\r\n"), head);
        // The Referer is the full address of the request itself, query included. The line breaks
        // around it make sure that nothing follows the address.
        QVERIFY2(head.contains(
                     "\r\nReferer: " +
                     m_server->url("/api/report/uninstall?soft_id=id&curr_ver=3.3.0").toUtf8() +
                     "\r\n"),
                 head);
    }

    void softIdIsEncoded()
    {
        // An empty object is enough to count as found, so the test needs no other data.
        m_server->setReply(kSoftDown, ok(R"({"data":{}})"));
        TAPI api(QStringLiteral("tvx&x=1 a"));
        bool found = false;
        askDownloadInfo(api, &found);
        QVERIFY(found);
        QCOMPARE(m_server->targets,
                 QList<QByteArray>{"/api/config/soft_down?soft_id=tvx%26x%3D1%20a"});
    }

    void bodyIsCutAtTheLimitAndAtAZero()
    {
        QByteArray big(300000, 'x');
        // The marker sits at the last position that is kept: positions 0 to 99900 make 99901
        // characters, and the rest of the 300000 is dropped.
        big[99900] = 'y';
        m_server->setReply("/big", ok(big));
        // The length is given because the text would otherwise end at the zero when the byte array
        // is built, and the server would send just "abc".
        m_server->setReply("/zero", ok(QByteArray("abc\0def", 7)));
        m_server->setReply("/utf8", ok("\xEF\xBB\xBF录屏"));
        const QString text = get(m_server->url("/big"), 5000);
        QCOMPARE(text.size(), 99901);
        QCOMPARE(text.at(99900), QLatin1Char('y'));
        QCOMPARE(get(m_server->url("/zero"), 5000), QStringLiteral("abc"));
        QCOMPARE(get(m_server->url("/utf8"), 5000), QStringLiteral("录屏"));
    }

    void redirectsAreFollowed()
    {
        m_server->setReply("/old", {302, "", "/new", false});
        m_server->setReply("/new", ok("moved here"));
        int code = 0;
        QCOMPARE(get(m_server->url("/old"), 5000, &code), QStringLiteral("moved here"));
        // The caller sees the status of the last reply, not the 302 on the way.
        QCOMPARE(code, 200);
        QCOMPARE(m_server->targets, (QList<QByteArray>{"/old", "/new"}));
    }

    void failuresGiveAnEmptyText()
    {
        // Preset to a value no reply gives, so the checks show that the callback did set a status.
        int code = -1;
        QCOMPARE(get(m_server->url("/missing"), 5000, &code), QString());
        QCOMPARE(code, 404);

        // Headers may come but the reply does not finish, so the 300 ms time-out ends it. A
        // request that fails this way reports 0, where the missing page above reports its real
        // 404.
        m_server->setReply("/stall", {200, "", {}, true});
        QCOMPARE(get(m_server->url("/stall"), 300, &code), QString());
        QCOMPARE(code, 0);

        // The address is built while the server is still listening; closing it then leaves a port
        // where nobody answers.
        const QString refused = m_server->url("/x");
        m_server->close();
        code = -1;
        QCOMPARE(get(refused, 5000, &code), QString());
        QCOMPARE(code, 0);
    }

    void aTricklingServiceMeetsTheDeadline()
    {
        // One byte every 2 s never leaves the read time-out silent for long
        // enough; the overall deadline ends the request.
        m_server->setReply(kSoftDown,
                           {200, QByteArray(1000, ' ') + R"({"data":{}})", {}, false, 2000});
        TAPI api(QStringLiteral("id"));
        bool found = true;
        QElapsedTimer clock;
        clock.start();
        askDownloadInfo(api, &found);
        QVERIFY(!found);
        // The bound is loose, three times the deadline, so a slow machine does not fail the test
        // while a missing deadline still does.
        QVERIFY2(clock.elapsed() < 3 * kDeadlineFactor * TAPI::kTimeoutMs,
                 qPrintable(QString::number(clock.elapsed())));
    }

    void aStallingServiceMeansNoInformation()
    {
        m_server->setReply(kSoftDown, {200, "", {}, true});
        TAPI api(QStringLiteral("id"));
        // Starts as true, so the failure has to be reported by the callback for the test to pass.
        bool found = true;
        askDownloadInfo(api, &found);
        QVERIFY(!found);
    }
};

MIRELCAP_TEST_MAIN(TestTAPI)
#include "tst_tapi.moc"
