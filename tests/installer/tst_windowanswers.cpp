// The installer's window keeps answering while it installs and uninstalls:
// the real flows, a real HTTP server on 127.0.0.1 as the service (also one
// that answers late), a payload big enough that unpacking and copying take
// real time. The uninstaller is the one the install made of this program,
// run as a child, and measures itself.
#include "forms/tfrmcomminst.h"
#include "installertest.h"
#include "serviceserver.h"
#include "support/eventloopprobe.h"
#include "support/testenvironment.h"
#include "testfiles.h"

#include <QProcess>
#include <QRandomGenerator>

#include <cstdio>

namespace
{

// Longer than this and a person sees the window freeze.
constexpr qint64 kLongestStall_ms = 100;
const QString kUninstaller = QStringLiteral("unin.exe");

// The product with a file that does not compress, so that every step that
// moves the archive or its files has work to do.
QByteArray bigProduct()
{
    QByteArray font(8 * 1024 * 1024, Qt::Uninitialized);
    for (int i = 0; i < font.size(); ++i)
        font[i] = static_cast<char>(QRandomGenerator::global()->generate());
    return makeZip({{QStringLiteral("Mirelcap"), QByteArray("#!/bin/sh\n")},
                    {QStringLiteral("ffmpeg"), QByteArray("#!/bin/sh\n")},
                    {QStringLiteral("font.otf"), font},
                    {QStringLiteral("water.png"), QByteArray(512, 'w')}});
}

// The probe's figure once it has ticked again: a stall that ended a flow
// counts too.
qint64 longestStall(const EventLoopProbe &probe)
{
    QTest::qWait(4 * EventLoopProbe::kPeriod_ms);
    return probe.longestStall_ms();
}

// Started as the uninstaller the install made of this program: uninstalls
// through the window's button and prints the longest stall it saw.
int uninstallMeasured()
{
    EmbeddedResources resources(quietSettings(), QByteArray());
    if (!resources.isValid())
        return 3;
    TFrmCommInst form;
    form.show();
    if (!QTest::qWaitForWindowExposed(&form))
        return 4;
    EventLoopProbe probe;
    if (!clickAndWait(form, "btnUninstall") || shownPage(form) != QLatin1String("tbUninFinish"))
        return 5;
    std::printf("%lld\n", static_cast<long long>(longestStall(probe)));
    return 0;
}

} // namespace

class TestWindowAnswers : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<FreshHome> m_home;
    std::unique_ptr<ServiceServer> m_server;

    // Runs the uninstaller the install made; its longest stall, -1 when it
    // failed.
    qint64 uninstallStall(const QString &dir)
    {
        QProcess uninstaller;
        uninstaller.start(dir + QLatin1Char('/') + kUninstaller, QStringList());
        // The service answers from this event loop meanwhile.
        if (!QTest::qWaitFor([&] { return uninstaller.state() == QProcess::NotRunning; }, 120000))
            uninstaller.kill();
        bool ok = false;
        const qint64 stall = uninstaller.readAllStandardOutput().trimmed().toLongLong(&ok);
        return uninstaller.exitStatus() == QProcess::NormalExit && uninstaller.exitCode() == 0 && ok
                   ? stall
                   : -1;
    }

private slots:
    void stepsKeepTheWindowAnswering_data()
    {
        QTest::addColumn<bool>("embedded");
        QTest::addColumn<int>("answerDelayMs");
        QTest::addColumn<bool>("uninstall");
        QTest::addColumn<bool>("recorderRunning");
        QTest::newRow("install, carried payload") << true << 0 << false << false;
        QTest::newRow("install, downloaded payload") << false << 0 << false << false;
        QTest::newRow("install, slow service") << false << 2000 << false << false;
        QTest::newRow("install over a running recorder") << true << 0 << false << true;
        QTest::newRow("uninstall") << true << 0 << true << false;
        QTest::newRow("uninstall, slow service") << true << 2000 << true << false;
    }
    void stepsKeepTheWindowAnswering()
    {
        QFETCH(bool, embedded);
        QFETCH(int, answerDelayMs);
        QFETCH(bool, uninstall);
        QFETCH(bool, recorderRunning);
        renewCase(m_home, m_server);
        const QByteArray product = bigProduct();
        m_server->serveFile(QStringLiteral("/pkg.zip"), product);
        m_server->setDownloadInfo(
            QStringLiteral("{\"data\":{\"ver\":\"3.4.1\",\"url\":\"%1/pkg.zip\"}}")
                .arg(m_server->baseUrl())
                .toUtf8());
        m_server->setAnswerDelay(answerDelayMs);
        EmbeddedResources resources(quietSettings(), embedded ? product : QByteArray(),
                                    embedded ? QByteArray() : sha256Hex(product));
        QVERIFY(resources.isValid());

        const QString dir = m_home->installDir();
        // A program of the product's name runs from the folder until it is
        // asked to end; the window asks before it ends it.
        QProcess recorder;
        DialogAnswerer answerer;
        if (recorderRunning) {
            QVERIFY(QDir().mkpath(dir));
            QVERIFY(QFile::copy(QStringLiteral("/bin/sleep"), dir + QStringLiteral("/Mirelcap")));
            // Installed before: the log of that install names it.
            QVERIFY(writeFile(dir + QStringLiteral("/install.log"),
                              "# Created by this install; its uninstaller removes these and "
                              "nothing else.\nfolder\t.\nfile\tMirelcap\n"));
            recorder.start(dir + QStringLiteral("/Mirelcap"), {QStringLiteral("600")});
            QVERIFY(recorder.waitForStarted());
        }

        TFrmCommInst form;
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        EventLoopProbe probe;
        QVERIFY(clickAndWait(form, "btnInstall"));
        QTRY_COMPARE(recorder.state(), QProcess::NotRunning);
        QCOMPARE(shownPage(form), QStringLiteral("tbFinish"));
        qint64 stall = longestStall(probe);
        QVERIFY(QFileInfo(dir + QStringLiteral("/Mirelcap")).isExecutable());
        if (uninstall) {
            stall = uninstallStall(dir);
            QVERIFY(stall >= 0);
            QVERIFY(!QFileInfo::exists(dir + QStringLiteral("/font.otf")));
            QVERIFY(m_server->requests().filter(QStringLiteral("/api/report/uninstall")).size() ==
                    1);
        }
        qInfo("longest stall: %lld ms", static_cast<long long>(stall));
        QVERIFY2(stall <= kLongestStall_ms,
                 qPrintable(QStringLiteral("the window froze for %1 ms").arg(stall)));
    }
};

int main(int argc, char *argv[])
{
    if (QFileInfo(QString::fromLocal8Bit(argv[0])).fileName() == kUninstaller) {
        // The case's home is the parent's: no environment of its own.
        QApplication app(argc, argv);
        return uninstallMeasured();
    }
    TestEnvironment environment;
    QApplication app(argc, argv);
    TestWindowAnswers test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_windowanswers.moc"
