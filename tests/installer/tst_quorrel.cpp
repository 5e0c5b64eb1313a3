// The built installer with the real recorder as its payload, run as a child
// process in a fresh home, talking to a real HTTP server on 127.0.0.1; its
// uninstaller is driven through its buttons on the X server.
#include "installertest.h"
#include "serviceserver.h"
#include "support/processes.h"
#include "support/testenvironment.h"
#include "testfiles.h"

#include <QCryptographicHash>
#include <QProcess>
#include <QSettings>

namespace
{

const QString kSoftId = QStringLiteral("tvxvideorecord_win");

QByteArray digest(const QString &path)
{
    QFile file(path);
    QCryptographicHash hash(QCryptographicHash::Sha256);
    return file.open(QIODevice::ReadOnly) && hash.addData(&file) ? hash.result() : QByteArray();
}

QString recorderDir()
{
    return QFileInfo(QStringLiteral(MIRELCAP_BINARY)).path();
}

// Waits for the child to end by itself, answering the service meanwhile.
bool endsByItself(QProcess &process, int timeoutMs = 180000)
{
    QElapsedTimer clock;
    clock.start();
    while (process.state() != QProcess::NotRunning && clock.elapsed() < timeoutMs)
        QTest::qWait(50);
    return process.state() == QProcess::NotRunning;
}

QStringList xdotool(const QStringList &arguments)
{
    return toolOutput(QStringLiteral("xdotool"), arguments).split('\n', Qt::SkipEmptyParts);
}

QStringList windowsOf(const QProcess &process)
{
    return xdotool({"search", "--onlyvisible", "--pid", QString::number(process.processId())});
}

void clickAt(const QString &window, int x, int y)
{
    xdotool(
        {"mousemove", "--window", window, QString::number(x), QString::number(y), "click", "1"});
}

// Clicks a spot of the child's first window every half second until done()
// holds or the time is up.
template <typename Done>
bool clickUntil(const QProcess &process, int x, int y, Done done, int timeoutMs = 60000)
{
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < timeoutMs) {
        const QStringList windows = windowsOf(process);
        if (!windows.isEmpty())
            clickAt(windows.first(), x, y);
        QTest::qWait(500);
    }
    return done();
}

QHash<QString, QString> desktopEntry(const QString &path)
{
    QHash<QString, QString> values;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return values;
    for (const QString &line : QString::fromUtf8(file.readAll()).split('\n')) {
        const int equals = line.indexOf('=');
        if (equals > 0)
            values.insert(line.left(equals), line.mid(equals + 1));
    }
    return values;
}

// Ids of this user's processes whose program lies in dir.
QStringList processesIn(const QString &dir)
{
    QStringList found;
    const QStringList ids = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs);
    for (const QString &id : ids) {
        const QString exe = QFile::symLinkTarget(QStringLiteral("/proc/") + id + "/exe");
        if (!exe.isEmpty() && exe.startsWith(dir + '/'))
            found << id;
    }
    return found;
}

QStringList soundServerList(const QString &what)
{
    return toolOutput(QStringLiteral("pactl"), {"list", "short", what})
        .split('\n', Qt::SkipEmptyParts);
}

bool hasCaptureSource()
{
    return !soundServerList(QStringLiteral("sources"))
                .filter(QStringLiteral("\tvirtual-audio-capturer\t"))
                .isEmpty();
}

// The source the installer loaded, and only it: the test server's microphone
// is a remapped source as well.
void unloadCaptureSource()
{
    const QStringList modules = soundServerList(QStringLiteral("modules"))
                                    .filter(QStringLiteral("source_name=virtual-audio-capturer"));
    for (const QString &module : modules)
        QProcess::execute(QStringLiteral("pactl"), {"unload-module", module.section('\t', 0, 0)});
}

} // namespace

class TestQuorrel : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void autoInstall_data();
    void autoInstall();
    void serviceUnreachable();
    void uninstallThroughButtons();
    void uninstallerElsewhereRemovesNothing();

private:
    bool install(const QString &program = QStringLiteral(QUORREL_BINARY));

    std::unique_ptr<FreshHome> m_home;
    std::unique_ptr<ServiceServer> m_server;
};

void TestQuorrel::init()
{
    renewCase(m_home, m_server);
    m_server->setDownloadInfo(
        QStringLiteral("{\"data\":{\"url\":\"%1/never.zip\",\"ver\":\"3.4.1\","
                       "\"framework_url\":\"\"}}")
            .arg(m_server->baseUrl())
            .toUtf8());
}

bool TestQuorrel::install(const QString &program)
{
    QProcess installer;
    installer.start(program, {QStringLiteral("/autoinst")});
    return installer.waitForStarted(20000) && endsByItself(installer) &&
           installer.exitStatus() == QProcess::NormalExit && installer.exitCode() == 0;
}

void TestQuorrel::autoInstall_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("as built") << QString();
    // Only the exact name "unin.exe" makes the uninstaller.
    QTest::newRow("named Unin.exe") << QStringLiteral("Unin.exe");
}

void TestQuorrel::autoInstall()
{
    QFETCH(QString, name);
    QString program = QStringLiteral(QUORREL_BINARY);
    if (!name.isEmpty()) {
        program = m_home->path() + '/' + name;
        QVERIFY(QFile::copy(QStringLiteral(QUORREL_BINARY), program));
    }
    const bool sound = !qgetenv("PULSE_SERVER").isEmpty();
    const bool hadSource = sound && hasCaptureSource();

    QVERIFY(install(program));

    const QString dir = m_home->installDir();
    QCOMPARE(tree(dir), QStringList({"Mirelcap", "font.otf", "unin.exe", "water.png"}));
    for (const QString &file : QStringList{"Mirelcap", "font.otf", "water.png"})
        QVERIFY2(digest(dir + '/' + file) == digest(recorderDir() + '/' + file), qPrintable(file));
    QVERIFY(QFileInfo(dir + QStringLiteral("/Mirelcap")).isExecutable());
    QCOMPARE(digest(dir + QStringLiteral("/unin.exe")), digest(program));

    const QString main = dir + QStringLiteral("/Mirelcap");
    for (const QString &entry :
         {m_home->desktopEntry(), m_home->startMenuEntry(QStringLiteral("Tavrix录屏软件"))}) {
        const QHash<QString, QString> values = desktopEntry(entry);
        QCOMPARE(values.value(QStringLiteral("Exec")), '"' + main + '"');
        QCOMPARE(values.value(QStringLiteral("Path")), dir);
        QCOMPARE(values.value(QStringLiteral("Type")), QStringLiteral("Application"));
    }
    QCOMPARE(desktopEntry(m_home->startMenuEntry(QStringLiteral("卸载软件")))
                 .value(QStringLiteral("Exec")),
             '"' + dir + QStringLiteral("/unin.exe\""));

    QCOMPARE(uninstallValue(QStringLiteral("DisplayName")), QStringLiteral("Tavrix录屏软件"));
    QCOMPARE(uninstallValue(QStringLiteral("DisplayIcon")), '"' + main + '"');
    QCOMPARE(uninstallValue(QStringLiteral("UninstallString")), dir + QStringLiteral("/unin.exe"));
    QCOMPARE(uninstallValue(QStringLiteral("DisplayVersion")), QStringLiteral("3.4.1"));
    QCOMPARE(uninstallValue(QStringLiteral("Publisher")), QStringLiteral("Velmora software"));
    QCOMPARE(uninstallValue(QStringLiteral("ExePath")), '"' + main + '"');

    QCOMPARE(m_server->requests(),
             QStringList({"/api/config/soft_down?soft_id=" + kSoftId,
                          "/api/report/install?soft_id=" + kSoftId + "&curr_ver=3.4.1"}));
    QVERIFY(processesIn(dir).isEmpty());
    QVERIFY(m_home->opened().isEmpty());

    // The system-sound device is asked of the sound server (in the background).
    if (sound) {
        QTRY_VERIFY_WITH_TIMEOUT(hasCaptureSource(), 20000);
        if (!hadSource)
            unloadCaptureSource();
    }
}

void TestQuorrel::serviceUnreachable()
{
    // A port nothing listens on.
    qputenv("QUORREL_SERVICE_URL", "http://127.0.0.1:9");
    QVERIFY(install());
    QVERIFY(QFileInfo(m_home->installDir() + QStringLiteral("/Mirelcap")).isExecutable());
    QVERIFY(uninstallEntryExists());
    QCOMPARE(uninstallValue(QStringLiteral("DisplayName")), QStringLiteral("Tavrix录屏软件"));
    QCOMPARE(uninstallValue(QStringLiteral("DisplayVersion")), QString());
}

void TestQuorrel::uninstallThroughButtons()
{
    QVERIFY(install());
    const QString dir = m_home->installDir();
    // The per-user folder of the settings is this same folder here.
    for (const QString &file :
         {QStringLiteral("/.keep"), QStringLiteral("/user.ini"), QStringLiteral("/sub/more.txt")}) {
        QDir().mkpath(QFileInfo(dir + file).path());
        QFile out(dir + file);
        QVERIFY(out.open(QIODevice::WriteOnly));
    }

    QProcess uninstaller;
    uninstaller.setWorkingDirectory(dir);
    uninstaller.start(dir + QStringLiteral("/unin.exe"), QStringList());
    QVERIFY(uninstaller.waitForStarted(20000));
    const QString report = "/api/report/uninstall?soft_id=" + kSoftId + "&curr_ver=3.4.1";
    // "卸载软件" sits in the middle of the page below the banner.
    QVERIFY(clickUntil(uninstaller, 300, 325,
                       [this, &report] { return m_server->requests().contains(report); }));
    QTRY_VERIFY_WITH_TIMEOUT(!uninstallEntryExists(), 20000);
    // Here a running program's file can be deleted, so the uninstaller may be
    // gone with the rest already.
    QTRY_COMPARE_WITH_TIMEOUT(tree(dir).filter(QRegularExpression("^(?!unin\\.exe$)")),
                              QStringList{".keep"}, 20000);
    QVERIFY(!QFileInfo::exists(m_home->desktopEntry()));
    QVERIFY(!QFileInfo::exists(m_home->startMenuEntry(QStringLiteral("Tavrix录屏软件"))));
    // Left as designed: the uninstaller's own menu entry.
    QVERIFY(QFileInfo::exists(m_home->startMenuEntry(QStringLiteral("卸载软件"))));

    // "退出" on the finish page ends the program, which then deletes itself.
    QVERIFY(clickUntil(uninstaller, 300, 355,
                       [&uninstaller] { return uninstaller.state() == QProcess::NotRunning; }));
    QTRY_VERIFY_WITH_TIMEOUT(!QFileInfo::exists(dir + QStringLiteral("/unin.exe")), 30000);
    QCOMPARE(tree(dir), QStringList{".keep"});
}

void TestQuorrel::uninstallerElsewhereRemovesNothing()
{
    QVERIFY(install());
    const QString elsewhere = m_home->path() + QStringLiteral("/Downloads");
    QDir().mkpath(elsewhere);
    QVERIFY(QFile::copy(QStringLiteral(QUORREL_BINARY), elsewhere + QStringLiteral("/unin.exe")));
    QFile keep(elsewhere + QStringLiteral("/keep.txt"));
    QVERIFY(keep.open(QIODevice::WriteOnly));
    keep.close();
    const QStringList installed = tree(m_home->installDir());

    QProcess uninstaller;
    uninstaller.setWorkingDirectory(elsewhere);
    uninstaller.start(elsewhere + QStringLiteral("/unin.exe"), QStringList());
    QVERIFY(uninstaller.waitForStarted(20000));
    // The refusal is a second window of the program.
    QVERIFY(clickUntil(uninstaller, 300, 325,
                       [&uninstaller] { return windowsOf(uninstaller).size() > 1; }));
    uninstaller.kill();
    uninstaller.waitForFinished(20000);

    QCOMPARE(tree(elsewhere), QStringList({"keep.txt", "unin.exe"}));
    QCOMPARE(tree(m_home->installDir()), installed);
    QVERIFY(uninstallEntryExists());
    QVERIFY(QFileInfo::exists(m_home->desktopEntry()));
    QVERIFY(m_server->requests().filter(QStringLiteral("/api/report/uninstall")).isEmpty());
}

MIRELCAP_TEST_MAIN(TestQuorrel)
#include "tst_quorrel.moc"
