// The install role driven inside the test: the real window, real resources
// registered at run time, a real HTTP server on 127.0.0.1 as the service.
#include "core/tconfigfile.h"
#include "forms/tfrmcomminst.h"
#include "installertest.h"
#include "serviceserver.h"
#include "support/testenvironment.h"
#include "testfiles.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <QProgressBar>
#include <QStackedWidget>

namespace
{

const QString kFailed = QStringLiteral("安装失败，请联系官网客服获取免安装包！");
const QString kBroken = QStringLiteral("安装包解压失败，安装包已损坏!");

QByteArray program()
{
    return "#!/bin/sh\ntouch \"$HOME/started\"\n";
}

// A small product: the program, a font, a picture and a folder with a file.
QByteArray smallProduct(const QByteArray &font = QByteArray(4096, 'f'))
{
    return makeZip({{QStringLiteral("Mirelcap"), program()},
                    {QStringLiteral("font.otf"), font},
                    {QStringLiteral("water.png"), QByteArray(512, 'w')},
                    {QStringLiteral("platforms/"), QByteArray()},
                    {QStringLiteral("platforms/plugin.so"), QByteArray("plugin")}});
}

QByteArray info(const QString &url, const QString &ver)
{
    QString json = QStringLiteral("{\"data\":{\"ver\":\"%1\"").arg(ver);
    if (!url.isNull())
        json += QStringLiteral(",\"url\":\"%1\"").arg(url);
    return (json + QStringLiteral(",\"framework_url\":\"{base}/fw.exe\"}}")).toUtf8();
}

// Settings that leave the sound server alone.
QByteArray quietSettings(QHash<QString, QVariant> changes = {})
{
    changes.insert(QStringLiteral("RegDllName"), QString());
    return shippedSettings(changes);
}

QString page(const TFrmCommInst &form)
{
    return form.findChild<QStackedWidget *>(QStringLiteral("cnMain"))
        ->currentWidget()
        ->objectName();
}

void click(TFrmCommInst &form, const char *name)
{
    form.findChild<QAbstractButton *>(QString::fromLatin1(name))->click();
}

} // namespace

class TestInstallFlow : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void install_data();
    void install();
    void downloadFillsTheBar();
    void lowSpaceStops();
    void startNow();
    void frameworkPage_data();
    void frameworkPage();
    void customInstallToggles();
    void closeAsksFirst();

private:
    std::unique_ptr<FreshHome> m_home;
    std::unique_ptr<ServiceServer> m_server;
    // The archive the service offers for download.
    QByteArray m_served;
};

void TestInstallFlow::init()
{
    renewCase(m_home, m_server);
    m_served = smallProduct();
    m_server->serveFile(QStringLiteral("/pkg.zip"), m_served);
}

void TestInstallFlow::install_data()
{
    QTest::addColumn<QByteArray>("payload");
    QTest::addColumn<QList<QByteArray>>("answers");
    QTest::addColumn<QList<bool>>("yes");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("version");
    QTest::addColumn<bool>("tampered");

    const QByteArray product = smallProduct();
    const QByteArray good = info(QStringLiteral("{base}/pkg.zip"), QStringLiteral("3.4.1"));
    QTest::newRow("embedded payload")
        << product << QList<QByteArray>{good} << QList<bool>{} << QString() << "3.4.1" << false;
    QTest::newRow("downloaded payload") << QByteArray() << QList<QByteArray>{good} << QList<bool>{}
                                        << QString() << "3.4.1" << false;
    // A build without payload takes only the archive whose digest it names.
    QTest::newRow("downloaded payload, other archive")
        << QByteArray() << QList<QByteArray>{good} << QList<bool>{} << kFailed << QString() << true;
    QTest::newRow("service unreachable") << product << QList<QByteArray>{QByteArray()}
                                         << QList<bool>{} << QString() << QString() << false;
    QTest::newRow("https address")
        << product << QList<QByteArray>{info(QStringLiteral("https://example.invalid/p.zip"), "3")}
        << QList<bool>{} << "https not supported! https://example.invalid/p.zip" << QString()
        << false;
    QTest::newRow("no address, retry declined")
        << product << QList<QByteArray>{info(QString(), "3")} << QList<bool>{false} << kFailed
        << QString() << false;
    QTest::newRow("no address, retry answered")
        << product << QList<QByteArray>{info(QString(), "3"), good} << QList<bool>{true}
        << QString() << "3.4.1" << false;
    QTest::newRow("truncated payload")
        << product.left(product.size() / 2) << QList<QByteArray>{good} << QList<bool>{} << kBroken
        << QString() << false;
    QTest::newRow("zip-slip payload")
        << makeZip({{QStringLiteral("Mirelcap"), program()},
                    {QStringLiteral("../escaped.txt"), QByteArray("out")}})
        << QList<QByteArray>{good} << QList<bool>{} << kBroken << QString() << false;
}

void TestInstallFlow::install()
{
    QFETCH(QByteArray, payload);
    QFETCH(QList<QByteArray>, answers);
    QFETCH(QList<bool>, yes);
    QFETCH(QString, message);
    QFETCH(QString, version);
    QFETCH(bool, tampered);
    for (QByteArray &answer : answers)
        answer.replace("{base}", m_server->baseUrl().toUtf8());
    m_server->setDownloadInfoSequence(answers);
    const QByteArray pinned = sha256Hex(tampered ? QByteArray("other") : m_served);
    EmbeddedResources resources(quietSettings(), payload, payload.isNull() ? pinned : QByteArray());
    QVERIFY(resources.isValid());

    DialogAnswerer answerer(yes);
    TFrmCommInst form;
    QSignalSpy quit(&form, &TFrmCommInst::quitRequested);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    click(form, "btnInstall");
    QCoreApplication::processEvents();
    // The failures that cannot go on end the program; the https refusal
    // leaves the window open.
    QCOMPARE(quit.count(), message == kFailed || message == kBroken ? 1 : 0);

    QCOMPARE(answerer.texts().filter(QStringLiteral("网络连接异常")).size(), yes.size());
    const bool installs = message.isEmpty();
    if (!installs)
        QVERIFY2(answerer.texts().contains(message), qPrintable(answerer.texts().join('|')));
    else
        QVERIFY2(answerer.texts().size() == yes.size(), qPrintable(answerer.texts().join('|')));

    const QString dir = m_home->installDir();
    QCOMPARE(QFileInfo(dir + QStringLiteral("/Mirelcap")).isExecutable(), installs);
    QCOMPARE(QFileInfo::exists(dir + QStringLiteral("/unin.exe")), installs);
    QCOMPARE(uninstallEntryExists(), installs);
    QCOMPARE(QFileInfo::exists(m_home->desktopEntry()), installs);
    QVERIFY(!QFileInfo::exists(m_home->dataDir() + QStringLiteral("/escaped.txt")));
    if (installs) {
        QCOMPARE(page(form), QStringLiteral("tbFinish"));
        QCOMPARE(tree(dir), QStringList({"Mirelcap", "font.otf", "platforms", "platforms/plugin.so",
                                         "unin.exe", "water.png"}));
        QCOMPARE(uninstallValue(QStringLiteral("DisplayVersion")), version);
        QCOMPARE(form.findChild<QProgressBar *>(QStringLiteral("pbProgress"))->value(), 100);
    } else {
        QVERIFY(tree(dir).isEmpty());
    }
    if (message == kFailed)
        QTRY_COMPARE_WITH_TIMEOUT(m_home->opened(), QStringList{"http://www.tavrix.net/"}, 20000);
    if (message.startsWith(QLatin1String("https")))
        QCOMPARE(page(form), QStringLiteral("tbProcess"));
    // The close button comes back on every way out.
    QVERIFY(form.findChild<QWidget *>(QStringLiteral("imgbtnClose"))->isEnabled());
    QVERIFY(form.findChild<QWidget *>(QStringLiteral("imgbtnClose"))->isVisible());
}

void TestInstallFlow::downloadFillsTheBar()
{
    // Big enough to arrive in many pieces.
    QByteArray font(3 * 1024 * 1024, Qt::Uninitialized);
    for (int i = 0; i < font.size(); ++i)
        font[i] = static_cast<char>(QRandomGenerator::global()->generate());
    m_served = smallProduct(font);
    m_server->serveFile(QStringLiteral("/pkg.zip"), m_served);
    m_server->setSlow(true);
    m_server->setDownloadInfo(
        info(m_server->baseUrl() + QStringLiteral("/pkg.zip"), QStringLiteral("3.4.1")));
    EmbeddedResources resources(quietSettings(), QByteArray(), sha256Hex(m_served));
    QVERIFY(resources.isValid());

    DialogAnswerer answerer;
    TFrmCommInst form;
    form.show();
    QList<int> values;
    auto *bar = form.findChild<QProgressBar *>(QStringLiteral("pbProgress"));
    connect(bar, &QProgressBar::valueChanged, this, [&values](int value) { values << value; });
    click(form, "btnInstall");

    QVERIFY(answerer.texts().isEmpty());
    QCOMPARE(values.last(), 100);
    QVERIFY(std::is_sorted(values.cbegin(), values.cend()));
    const auto within = [&values](int low, int high) {
        return std::any_of(values.cbegin(), values.cend(),
                           [=](int v) { return v > low && v < high; });
    };
    QVERIFY2(within(20, 70), "the download moves the bar between 20 and 70");
    QVERIFY2(within(70, 90), "the extraction moves the bar between 70 and 90");
    QVERIFY(m_server->requests().contains(QStringLiteral("/pkg.zip")));
    QFile font2(m_home->installDir() + QStringLiteral("/font.otf"));
    QVERIFY(font2.open(QIODevice::ReadOnly));
    QVERIFY(font2.readAll() == font);
}

void TestInstallFlow::lowSpaceStops()
{
    const QString small = m_home->path() + QStringLiteral("/small");
    QDir().mkpath(small);
    if (QProcess::execute(QStringLiteral("mount"),
                          {"-t", "tmpfs", "-o", "size=20m", "tmpfs", small}) != 0)
        QSKIP("cannot mount a small tmpfs here");
    const auto unmount = qScopeGuard([&small] {
        QProcess::execute(QStringLiteral("umount"), {QStringLiteral("-l"), small});
    });
    m_server->setDownloadInfo(info(m_server->baseUrl() + QStringLiteral("/pkg.zip"), "3"));
    EmbeddedResources resources(quietSettings(), smallProduct());
    QVERIFY(resources.isValid());

    DialogAnswerer answerer;
    TFrmCommInst form;
    QSignalSpy quit(&form, &TFrmCommInst::quitRequested);
    form.findChild<QLineEdit *>(QStringLiteral("edtPath"))->setText(small + QStringLiteral("/App"));
    click(form, "btnInstall");
    QTRY_COMPARE(quit.count(), 1);

    QCOMPARE(answerer.texts(),
             QStringList{"当前分区空间不足，剩余空间小于100M! 请重新选择另一分区安装"});
    QVERIFY(tree(small + QStringLiteral("/App")).isEmpty());
    QVERIFY(!uninstallEntryExists());
}

void TestInstallFlow::startNow()
{
    m_server->setDownloadInfo(info(m_server->baseUrl() + QStringLiteral("/pkg.zip"), "3.4.1"));
    EmbeddedResources resources(
        quietSettings({{QStringLiteral("OpenWebsiteAfterInstall"),
                        QStringLiteral("http://example.invalid/help?v=[VERSION]&f=[from]")}}),
        smallProduct());
    QVERIFY(resources.isValid());

    DialogAnswerer answerer;
    TFrmCommInst form;
    QSignalSpy quit(&form, &TFrmCommInst::quitRequested);
    form.show();
    click(form, "btnInstall");
    QCOMPARE(page(form), QStringLiteral("tbFinish"));
    click(form, "btnInstallExit");

    // The installed program runs on its own, and the page names the version
    // and the installer's distribution tag (its name after the first "_").
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(m_home->path() + QStringLiteral("/started")), 20000);
    QTRY_COMPARE_WITH_TIMEOUT(
        m_home->opened(), QStringList{"http://example.invalid/help?v=3.4.1&f=installflow"}, 20000);
    QVERIFY(!form.isVisible());
    QTRY_COMPARE(quit.count(), 1);
}

void TestInstallFlow::frameworkPage_data()
{
    QTest::addColumn<bool>("served");
    QTest::newRow("downloaded") << true;
    QTest::newRow("download fails") << false;
}

void TestInstallFlow::frameworkPage()
{
    QFETCH(bool, served);
    if (served)
        m_server->serveFile(QStringLiteral("/fw.exe"), QByteArray("framework installer"));
    QByteArray answer = info(m_server->baseUrl() + QStringLiteral("/pkg.zip"), "3.4.1");
    m_server->setDownloadInfo(answer.replace("{base}", m_server->baseUrl().toUtf8()));
    EmbeddedResources resources(quietSettings({{QStringLiteral("DotNetCheck"), true},
                                               {QStringLiteral("DotNetVerRequired"), "4.0"}}),
                                smallProduct());
    QVERIFY(resources.isValid());

    DialogAnswerer answerer;
    TFrmCommInst form;
    form.show();
    click(form, "btnInstall");

    const QString file = QDir::tempPath() + QStringLiteral("/DotNetFramework.exe");
    QVERIFY(m_server->requests().contains(QStringLiteral("/fw.exe")));
    QCOMPARE(QFileInfo::exists(file), served);
    QCOMPARE(answerer.texts().size(), served ? 1 : 0);
    if (served) {
        QVERIFY(answerer.texts().first().startsWith(QStringLiteral("即将开始安装Windows")));
        QTRY_COMPARE_WITH_TIMEOUT(m_home->opened(),
                                  QStringList{QUrl::fromLocalFile(file).toString()}, 20000);
    }
    // The install goes on whatever happened there.
    QCOMPARE(page(form), QStringLiteral("tbFinish"));
}

void TestInstallFlow::customInstallToggles()
{
    EmbeddedResources resources(quietSettings(), smallProduct());
    QVERIFY(resources.isValid());
    TFrmCommInst form;
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QCOMPARE(form.height(), 401);
    auto *down = form.findChild<QWidget *>(QStringLiteral("imgDown"));
    auto *up = form.findChild<QWidget *>(QStringLiteral("imgUp"));
    QCOMPARE(form.findChild<QLineEdit *>(QStringLiteral("edtPath"))->text(), m_home->installDir());
    QVERIFY(QFileInfo(m_home->installDir()).isDir());

    QTest::mouseClick(down, Qt::LeftButton);
    QCOMPARE(form.height(), 500);
    QVERIFY(!down->isVisible() && up->isVisible());
    QTest::mouseClick(up, Qt::LeftButton);
    QCOMPARE(form.height(), 400);
    QVERIFY(down->isVisible() && !up->isVisible());
}

void TestInstallFlow::closeAsksFirst()
{
    EmbeddedResources resources(quietSettings(), smallProduct());
    QVERIFY(resources.isValid());
    DialogAnswerer answerer;
    TFrmCommInst form;
    QSignalSpy quit(&form, &TFrmCommInst::quitRequested);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QTest::mouseClick(form.findChild<QWidget *>(QStringLiteral("imgbtnClose")), Qt::LeftButton);

    QCOMPARE(answerer.texts(), QStringList{"您确定要退出安装吗?"});
    QVERIFY(!form.isVisible());
    QTRY_COMPARE(quit.count(), 1);
}

MIRELCAP_TEST_MAIN(TestInstallFlow)
#include "tst_installflow.moc"
