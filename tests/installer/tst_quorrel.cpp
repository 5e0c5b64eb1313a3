// The built installer with the real recorder as its payload, run as a child
// process in a fresh home, talking to a real HTTP server on 127.0.0.1; its
// uninstaller is driven through its buttons on the X server.
#include "../engine/mediaprobe.h"
#include "core/folderlock.h"
#include "e2e/recordersession.h"
#include "forms/tfrmcomminst.h"
#include "installertest.h"
#include "platform/processtable.h"
#include "quorrelprocess.h"
#include "serviceserver.h"
#include "support/processes.h"
#include "support/testenvironment.h"
#include "testfiles.h"

#include <QAbstractButton>
#include <QCryptographicHash>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QProcess>
#include <QSettings>
#include <QStandardPaths>
#include <QThread>

#include <csignal>

namespace
{

const QString kSoftId = QStringLiteral("tvxvideorecord_win");
const QString kUninName = QStringLiteral("卸载Tavrix录屏软件");
// What an install of the built product leaves in the install folder.
// The payload as unpacked (the recorder with its libraries, plugins and
// ffmpeg) and the installer's own files beside it.
QStringList installedFiles()
{
    QStringList names = tree(QStringLiteral(QUORREL_PAYLOAD_STAGE));
    names << QStringLiteral("install.log") << QStringLiteral("logo.png")
          << QStringLiteral("unin.exe");
    names.sort();
    return names;
}

// desktop-file-validate finds nothing to complain about.
bool validDesktopEntry(const QString &path)
{
    QProcess validate;
    validate.setProcessChannelMode(QProcess::MergedChannels);
    validate.start(QStringLiteral("desktop-file-validate"), {path});
    if (!validate.waitForFinished(20000) || validate.exitCode() != 0) {
        qWarning("%s", validate.readAll().constData());
        return false;
    }
    return validate.readAll().trimmed().isEmpty();
}

QByteArray digest(const QString &path)
{
    QFile file(path);
    QCryptographicHash hash(QCryptographicHash::Sha256);
    return file.open(QIODevice::ReadOnly) && hash.addData(&file) ? hash.result() : QByteArray();
}

// The recorder as the payload carries it (stripped, its run paths set).
QString recorderDir()
{
    return QStringLiteral(QUORREL_PAYLOAD_STAGE);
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

// The message or confirm box the child shows over its window.
QString dialogOf(const QProcess &process)
{
    for (const QString &window : windowsOf(process)) {
        if (xdotool({"getwindowgeometry", window}).filter(QStringLiteral("Geometry: 410x")).size())
            return window;
    }
    return {};
}

// The built product as the window install in this process carries it,
// leaving the sound server alone.
std::unique_ptr<EmbeddedResources> builtProduct()
{
    QFile payload(QFileInfo(QStringLiteral(QUORREL_BINARY)).path() +
                  QStringLiteral("/payload.zip"));
    return std::make_unique<EmbeddedResources>(
        shippedSettings({{QStringLiteral("RegDllName"), QString()}}),
        payload.open(QIODevice::ReadOnly) ? payload.readAll() : QByteArray());
}

// Presses Return on the child's box, as a user who reads it does, until
// the box is gone; false when it stays.
bool answerWithReturn(const QProcess &process)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 60000) {
        const QString box = dialogOf(process);
        if (box.isEmpty())
            return true;
        xdotool({"windowactivate", "--sync", box});
        xdotool({"key", "Return"});
        QTest::qWait(500);
    }
    return false;
}

// The videos in folder, by name.
QStringList videosIn(const QString &folder)
{
    return QDir(folder).entryList({QStringLiteral("*.mp4")}, QDir::Files, QDir::Name);
}

// The file is a whole recording of at least a few seconds.
bool isSavedRecording(const QString &path)
{
    const MediaInfo info = probeMedia(path);
    if (!info.error.isEmpty() || info.videoSpan_s < 2.0) {
        qWarning("%s: %s, %.1f s", qPrintable(path), qPrintable(info.error), info.videoSpan_s);
        return false;
    }
    return true;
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
    void uninstallThroughButtons_data();
    void uninstallThroughButtons();
    void secondCopyLeavesTheFirst();
    void onlyTheRecorderOfTheFolderEnds();
    void uninstallerTakesNoArguments_data();
    void uninstallerTakesNoArguments();
    void unattendedEndsByItself_data();
    void unattendedEndsByItself();
    void uninstallerElsewhereRemovesNothing();
    void recordingInProgressIsSaved_data();
    void recordingInProgressIsSaved();
    void recordingUninstallAsksAndSaves();
    void foldersOutsideAreKept_data();
    void foldersOutsideAreKept();
    void linkedParentFolder();
    void twoInstallsAtOnce();
    void unattendedWithoutDisplay_data();
    void unattendedWithoutDisplay();
    void relativeXdgFoldersAreIgnored();

private:
    bool install(const QString &program = QStringLiteral(QUORREL_BINARY));
    // Runs the installed uninstaller through its two buttons; false when it
    // did not get to its end.
    bool uninstallThroughButtons(QProcess &uninstaller);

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
    QCOMPARE(tree(dir), installedFiles());
    for (const QString &file :
         QStringList{"Mirelcap", "ffmpeg", "font.otf", "water.png", "lib/libavformat.so.59"})
        QVERIFY2(digest(dir + '/' + file) == digest(recorderDir() + '/' + file), qPrintable(file));
    QVERIFY(QFileInfo(dir + QStringLiteral("/Mirelcap")).isExecutable());
    QCOMPARE(digest(dir + QStringLiteral("/unin.exe")), digest(program));

    const QString main = dir + QStringLiteral("/Mirelcap");
    const QString icon = dir + QStringLiteral("/logo.png");
    QVERIFY(!QPixmap(icon).isNull());
    for (const QString &entry :
         {m_home->desktopEntry(), m_home->startMenuEntry(QStringLiteral("Tavrix录屏软件"))}) {
        const QHash<QString, QString> values = desktopEntry(entry);
        QCOMPARE(values.value(QStringLiteral("Exec")), '"' + main + '"');
        QCOMPARE(values.value(QStringLiteral("Path")), dir);
        QCOMPARE(values.value(QStringLiteral("Type")), QStringLiteral("Application"));
        QCOMPARE(values.value(QStringLiteral("Icon")), icon);
        QCOMPARE(values.value(QStringLiteral("Categories")),
                 QStringLiteral("AudioVideo;Video;Recorder;"));
    }
    // The uninstaller's entry says which program it removes.
    const QHash<QString, QString> uninstallItem = desktopEntry(m_home->startMenuEntry(kUninName));
    QCOMPARE(uninstallItem.value(QStringLiteral("Exec")),
             '"' + dir + QStringLiteral("/unin.exe\""));
    QCOMPARE(uninstallItem.value(QStringLiteral("Name")), kUninName);
    QCOMPARE(uninstallItem.value(QStringLiteral("Icon")), icon);
    QCOMPARE(uninstallItem.value(QStringLiteral("Categories")),
             QStringLiteral("AudioVideo;Video;Recorder;"));
    for (const QString &entry :
         {m_home->desktopEntry(), m_home->startMenuEntry(QStringLiteral("Tavrix录屏软件")),
          m_home->startMenuEntry(kUninName)})
        QVERIFY2(validDesktopEntry(entry), qPrintable(entry));

    QCOMPARE(uninstallValue(QStringLiteral("DisplayName")), QStringLiteral("Tavrix录屏软件"));
    QCOMPARE(uninstallValue(QStringLiteral("DisplayIcon")), '"' + main + '"');
    QCOMPARE(uninstallValue(QStringLiteral("UninstallString")), dir + QStringLiteral("/unin.exe"));
    // The version this build carries, not the one the service names.
    QCOMPARE(uninstallValue(QStringLiteral("DisplayVersion")), QStringLiteral("3.3.0"));
    QCOMPARE(uninstallValue(QStringLiteral("Publisher")), QStringLiteral("Velmora software"));
    QCOMPARE(uninstallValue(QStringLiteral("ExePath")), '"' + main + '"');

    QCOMPARE(m_server->requests(),
             QStringList({"/api/config/soft_down?soft_id=" + kSoftId,
                          "/api/report/install?soft_id=" + kSoftId + "&curr_ver=3.3.0"}));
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
    QCOMPARE(uninstallValue(QStringLiteral("DisplayVersion")), QStringLiteral("3.3.0"));
}

void TestQuorrel::uninstallThroughButtons_data()
{
    QTest::addColumn<QStringList>("userFiles");
    QTest::addColumn<bool>("logged");
    const QStringList userFiles = {".keep", "my notes.txt", "recordings", "recordings/clip.mp4"};
    QTest::newRow("nothing of the user's") << QStringList() << true;
    // Saved into the install folder after the install: the user's, not the
    // product's.
    QTest::newRow("the user's files") << userFiles << true;
    // The log as a run cut short after its last step leaves it: the journal
    // of every step, never rewritten in its plain form.
    QTest::newRow("the user's files, journal of the install") << userFiles << false;
}

void TestQuorrel::uninstallThroughButtons()
{
    QFETCH(QStringList, userFiles);
    QFETCH(bool, logged);
    const bool sound = !qgetenv("PULSE_SERVER").isEmpty();
    const bool hadSource = sound && hasCaptureSource();
    QVERIFY(install());
    const QString dir = m_home->installDir();
    if (!logged) {
        QStringList lines = fileText(dir + QStringLiteral("/install.log")).split('\n');
        for (int i = lines.size() - 1; i > 0; --i) {
            if (!lines.at(i).isEmpty())
                lines.insert(i, QStringLiteral("pending\t") + lines.at(i));
        }
        QVERIFY(writeFile(dir + QStringLiteral("/install.log"), lines.join('\n').toUtf8()));
    }
    for (const QString &file : userFiles) {
        if (!file.contains('.'))
            continue;
        QVERIFY(writeFile(dir + '/' + file, "the user's"));
    }
    // A folder of the product's name that neither program writes: the user's.
    const QString config = m_home->path() + QStringLiteral("/.config/Tavrix录屏软件");
    QVERIFY(writeFile(config + QStringLiteral("/user.ini"), "[a]\n"));
    // The recorder's own folder: its settings go, what the user keeps there
    // (recordings, notes) stays.
    const QString recorderData = m_home->dataDir() + QStringLiteral("/Mirelcap");
    QVERIFY(writeFile(recorderData + QStringLiteral("/config.ini"), "[video]\nquality=1\n"));
    QVERIFY(QDir().mkpath(recorderData + QStringLiteral("/log")));
    QVERIFY(writeFile(recorderData + QStringLiteral("/notes.txt"), "mine"));
    QVERIFY(writeFile(recorderData + QStringLiteral("/clip.mp4"), "video"));
    if (sound)
        QTRY_VERIFY_WITH_TIMEOUT(hasCaptureSource(), 20000);

    QProcess uninstaller;
    uninstaller.setWorkingDirectory(dir);
    uninstaller.start(dir + QStringLiteral("/unin.exe"), QStringList());
    QVERIFY(uninstaller.waitForStarted(20000));
    const QString report = "/api/report/uninstall?soft_id=" + kSoftId + "&curr_ver=3.3.0";
    // "卸载软件" sits in the middle of the page below the banner.
    QVERIFY(clickUntil(uninstaller, 300, 325,
                       [this, &report] { return m_server->requests().contains(report); }));
    QTRY_VERIFY_WITH_TIMEOUT(!uninstallEntryExists(), 20000);
    // The uninstaller and its log stay until it has ended: an uninstall cut
    // short can be run again.
    QTRY_COMPARE_WITH_TIMEOUT(
        tree(dir).filter(QRegularExpression("^(?!unin\\.exe$|install\\.log$)")), userFiles, 20000);
    QVERIFY(QFileInfo::exists(dir + QStringLiteral("/install.log")));
    QVERIFY(!QFileInfo::exists(m_home->desktopEntry()));
    QVERIFY(!QFileInfo::exists(m_home->startMenuEntry(QStringLiteral("Tavrix录屏软件"))));
    QVERIFY(!QFileInfo::exists(m_home->startMenuEntry(kUninName)));
    // The last steps of the removal may still run.
    QTRY_VERIFY_WITH_TIMEOUT(
        !QFileInfo::exists(QFileInfo(m_home->startMenuEntry(kUninName)).path()), 20000);
    QTRY_COMPARE_WITH_TIMEOUT(tree(recorderData), (QStringList{"clip.mp4", "notes.txt"}), 20000);
    QCOMPARE(tree(config), QStringList{"user.ini"});
    // Nor do the keys made only to hold the uninstall entry stay.
    QVERIFY2(!QFileInfo::exists(m_home->path() + QStringLiteral("/.config/Quorrel")),
             qPrintable(tree(m_home->path() + QStringLiteral("/.config/Quorrel")).join(' ')));
    // The sound source the install loaded goes with it.
    if (sound && !hadSource && logged)
        QTRY_VERIFY_WITH_TIMEOUT(!hasCaptureSource(), 20000);
    if (sound && !hadSource && !logged)
        unloadCaptureSource();

    // "退出" on the finish page ends the program, which then deletes itself
    // and the install folder once that is empty.
    QVERIFY(clickUntil(uninstaller, 300, 355,
                       [&uninstaller] { return uninstaller.state() == QProcess::NotRunning; }));
    QTRY_VERIFY_WITH_TIMEOUT(!QFileInfo::exists(dir + QStringLiteral("/unin.exe")), 30000);
    // Nor what the one-file uninstaller unpacked to run.
    QTRY_VERIFY_WITH_TIMEOUT(!QFileInfo::exists(m_home->path() + QStringLiteral("/.cache/quorrel")),
                             20000);
    if (userFiles.isEmpty()) {
        QTRY_VERIFY_WITH_TIMEOUT(!QFileInfo::exists(dir), 20000);
    } else {
        QTest::qWait(1500);
        QCOMPARE(tree(dir), userFiles);
        QCOMPARE(fileBytes(dir + QStringLiteral("/recordings/clip.mp4")), QByteArray("the user's"));
    }
}

// Two copies side by side: removing the second leaves the first whole.
void TestQuorrel::secondCopyLeavesTheFirst()
{
    QVERIFY(install());
    const QString first = m_home->installDir();
    const QStringList firstFiles = tree(first);
    const QString other = m_home->path() + QStringLiteral("/Other place");
    QDir().mkpath(other);
    const QString second = other + QStringLiteral("/Tavrix录屏软件");
    {
        // The window install of the same product, run in this process.
        const auto resources = builtProduct();
        QVERIFY(resources->isValid());
        DialogAnswerer answerer;
        TFrmCommInst form({QStringLiteral("Quorrel")});
        form.findChild<QLineEdit *>(QStringLiteral("edtPath"))->setText(second);
        QVERIFY(clickAndWait(form, "btnInstall"));
        QCOMPARE(answerer.texts(), QStringList());
    }
    QVERIFY(QFile::remove(second + QStringLiteral("/unin.exe")));
    QVERIFY(QFile::copy(QStringLiteral(QUORREL_BINARY), second + QStringLiteral("/unin.exe")));
    QCOMPARE(tree(second), installedFiles());
    const QString config = m_home->path() + QStringLiteral("/.config/Tavrix录屏软件");
    QVERIFY(writeFile(config + QStringLiteral("/user.ini"), "[a]\n"));

    QProcess uninstaller;
    uninstaller.start(second + QStringLiteral("/unin.exe"), QStringList());
    QVERIFY(uninstaller.waitForStarted(20000));
    QVERIFY(clickUntil(uninstaller, 300, 325, [] { return !uninstallEntryExists(); }));
    QVERIFY(clickUntil(uninstaller, 300, 355,
                       [&uninstaller] { return uninstaller.state() == QProcess::NotRunning; }));
    QTRY_VERIFY_WITH_TIMEOUT(!QFileInfo::exists(second), 30000);

    QCOMPARE(tree(first), firstFiles);
    QVERIFY(QFileInfo(other).isDir());
    QCOMPARE(tree(config), QStringList{"user.ini"});
}

// Only the recorder that runs from the folder being installed into ends,
// and only once the install starts, as a closed program ends.
void TestQuorrel::onlyTheRecorderOfTheFolderEnds()
{
    QVERIFY(install());
    const QString dir = m_home->installDir();
    const QString elsewhere = m_home->path() + QStringLiteral("/elsewhere");
    QDir().mkpath(elsewhere);
    // A program that runs until it is ended, under the recorder's name.
    const QString sleeper = QStandardPaths::findExecutable(QStringLiteral("sleep"));
    QVERIFY(QFile::remove(dir + QStringLiteral("/Mirelcap")));
    for (const QString &folder : {dir, elsewhere})
        QVERIFY(QFile::copy(sleeper, folder + QStringLiteral("/Mirelcap")));
    QProcess inFolder;
    QProcess other;
    inFolder.start(dir + QStringLiteral("/Mirelcap"), {QStringLiteral("600")});
    other.start(elsewhere + QStringLiteral("/Mirelcap"), {QStringLiteral("600")});
    QVERIFY(inFolder.waitForStarted(20000) && other.waitForStarted(20000));

    QProcess window;
    window.start(QStringLiteral(QUORREL_BINARY), QStringList());
    QVERIFY(window.waitForStarted(20000));
    QTRY_VERIFY_WITH_TIMEOUT(!windowsOf(window).isEmpty(), 20000);
    QTest::qWait(500);
    QCOMPARE(inFolder.state(), QProcess::Running);
    QCOMPARE(other.state(), QProcess::Running);
    window.kill();
    window.waitForFinished(20000);

    QVERIFY(install());
    QTRY_COMPARE_WITH_TIMEOUT(inFolder.state(), QProcess::NotRunning, 20000);
    QCOMPARE(inFolder.exitStatus(), QProcess::CrashExit);
    QCOMPARE(inFolder.exitCode(), int(SIGTERM));
    QCOMPARE(other.state(), QProcess::Running);

    // The same when it is removed.
    QVERIFY(QFile::remove(dir + QStringLiteral("/Mirelcap")));
    QVERIFY(QFile::copy(sleeper, dir + QStringLiteral("/Mirelcap")));
    inFolder.start(dir + QStringLiteral("/Mirelcap"), {QStringLiteral("600")});
    QVERIFY(inFolder.waitForStarted(20000));
    QProcess uninstaller;
    uninstaller.start(dir + QStringLiteral("/unin.exe"), QStringList());
    QVERIFY(uninstaller.waitForStarted(20000));
    QTRY_VERIFY_WITH_TIMEOUT(!windowsOf(uninstaller).isEmpty(), 20000);
    QTest::qWait(500);
    QCOMPARE(inFolder.state(), QProcess::Running);
    // Asked first; Return on the question answers "是".
    QVERIFY(clickUntil(uninstaller, 300, 325,
                       [&uninstaller] { return !dialogOf(uninstaller).isEmpty(); }));
    QCOMPARE(inFolder.state(), QProcess::Running);
    QVERIFY(answerWithReturn(uninstaller));
    QTRY_VERIFY_WITH_TIMEOUT(!uninstallEntryExists(), 60000);
    QTRY_COMPARE_WITH_TIMEOUT(inFolder.state(), QProcess::NotRunning, 20000);
    QCOMPARE(inFolder.exitCode(), int(SIGTERM));
    QCOMPARE(other.state(), QProcess::Running);
    uninstaller.kill();
    uninstaller.waitForFinished(20000);
    other.kill();
    other.waitForFinished(20000);
}

void TestQuorrel::uninstallerTakesNoArguments_data()
{
    QTest::addColumn<bool>("installed");
    QTest::newRow("in a folder of its own") << false;
    QTest::newRow("in the install folder") << true;
}

// The uninstaller never installs: an argument it does not take ends it with
// a message and a failed status, and nothing changes.
void TestQuorrel::uninstallerTakesNoArguments()
{
    QFETCH(bool, installed);
    QString folder = m_home->path() + QStringLiteral("/work");
    if (installed) {
        QVERIFY(install());
        folder = m_home->installDir();
    } else {
        QDir().mkpath(folder);
        QVERIFY(QFile::copy(QStringLiteral(QUORREL_BINARY), folder + QStringLiteral("/unin.exe")));
    }
    const QStringList before = tree(folder);
    const QString entry = uninstallValue(QStringLiteral("UninstallString"));
    const int requests = m_server->requests().size();

    QProcess uninstaller;
    uninstaller.setWorkingDirectory(folder);
    uninstaller.start(folder + QStringLiteral("/unin.exe"), {QStringLiteral("/autoinst")});
    QVERIFY(uninstaller.waitForStarted(20000));
    QVERIFY(endsByItself(uninstaller, 30000));
    QCOMPARE(uninstaller.exitStatus(), QProcess::NormalExit);
    QCOMPARE(uninstaller.exitCode(), 2);
    QVERIFY(QString::fromLocal8Bit(uninstaller.readAllStandardError())
                .contains(QStringLiteral("unin.exe 不接受参数“/autoinst”")));
    QCOMPARE(tree(folder), before);
    QCOMPARE(uninstallValue(QStringLiteral("UninstallString")), entry);
    QCOMPARE(m_server->requests().size(), requests);
}

void TestQuorrel::unattendedEndsByItself_data()
{
    QTest::addColumn<int>("fault");
    QTest::addColumn<bool>("blocked");
    QTest::addColumn<int>("exitCode");
    using F = ServiceServer::Fault;
    // This build carries the product: the service's answer is not needed.
    QTest::newRow("service stalls") << int(F::Stall) << false << 0;
    QTest::newRow("service trickles") << int(F::Trickle) << false << 0;
    QTest::newRow("service fails") << int(F::Fail) << false << 0;
    QTest::newRow("service lies") << int(F::Lie) << false << 0;
    QTest::newRow("install folder blocked") << int(F::None) << true << 1;
}

// "/autoinst" ends by itself within the time limits of its requests, with
// the right status and, after a failure, one line saying why.
void TestQuorrel::unattendedEndsByItself()
{
    QFETCH(int, fault);
    QFETCH(bool, blocked);
    QFETCH(int, exitCode);
    m_server->setFault(static_cast<ServiceServer::Fault>(fault));
    if (blocked)
        QVERIFY(writeFile(m_home->installDir(), "a file where the folder goes"));

    QProcess installer;
    installer.start(QStringLiteral(QUORREL_BINARY), {QStringLiteral("/autoinst")});
    QVERIFY(installer.waitForStarted(20000));
    // The information request's and the report's deadlines, with room.
    QVERIFY(endsByItself(installer, 60000));
    QCOMPARE(installer.exitStatus(), QProcess::NormalExit);
    QCOMPARE(installer.exitCode(), exitCode);
    const QStringList said = QString::fromLocal8Bit(installer.readAllStandardError())
                                 .split('\n', Qt::SkipEmptyParts)
                                 .filter(QRegularExpression(QStringLiteral("^Quorrel: ")));
    QCOMPARE(said.size(), exitCode == 0 ? 0 : 1);
    if (blocked)
        QVERIFY2(said.first().contains(QStringLiteral("无法写入安装目录")),
                 qPrintable(said.first()));
    QCOMPARE(uninstallEntryExists(), exitCode == 0);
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

bool TestQuorrel::uninstallThroughButtons(QProcess &uninstaller)
{
    const QString dir = m_home->installDir();
    uninstaller.start(dir + QStringLiteral("/unin.exe"), QStringList());
    if (!uninstaller.waitForStarted(20000))
        return false;
    return clickUntil(uninstaller, 300, 325, [] { return !uninstallEntryExists(); }) &&
           clickUntil(uninstaller, 300, 355,
                      [&uninstaller] { return uninstaller.state() == QProcess::NotRunning; });
}

void TestQuorrel::recordingInProgressIsSaved_data()
{
    QTest::addColumn<bool>("unattended");
    QTest::addColumn<bool>("answer");
    QTest::newRow("reinstall, ending allowed") << false << true;
    QTest::newRow("reinstall, ending declined") << false << false;
    QTest::newRow("unattended reinstall") << true << true;
}

// The installed recorder really records while the product is installed
// again: the installer asks before it ends it (unattended it does not ask),
// the recording is saved as the stop key saves it, and the installer says
// where.
void TestQuorrel::recordingInProgressIsSaved()
{
    QFETCH(bool, unattended);
    QFETCH(bool, answer);
    QVERIFY(install());
    const QString output = m_home->path() + QStringLiteral("/Videos");
    RecorderSession::writeConfig(1, 0, output);
    RecorderSession recorder;
    recorder.setProgram(m_home->installDir() + QStringLiteral("/Mirelcap"));
    QVERIFY(recorder.start());
    QVERIFY(recorder.recordAFewSeconds(output) > 0);

    QString said;
    if (unattended) {
        QProcess installer;
        installer.start(QStringLiteral(QUORREL_BINARY), {QStringLiteral("/autoinst")});
        QVERIFY(installer.waitForStarted(20000));
        QVERIFY(endsByItself(installer));
        QCOMPARE(installer.exitCode(), 0);
        said = QString::fromLocal8Bit(installer.readAllStandardError());
    } else {
        const auto resources = builtProduct();
        QVERIFY(resources->isValid());
        DialogAnswerer answerer({answer});
        TFrmCommInst form({QStringLiteral("Quorrel")});
        // The recording's join is part of the install's wait.
        QVERIFY(clickAndWait(form, "btnInstall", 180000));
        QCOMPARE(answerer.texts().size(), 1);
        QVERIFY2(answerer.texts().first().contains(QStringLiteral("录屏软件正在运行")),
                 qPrintable(answerer.texts().first()));
        const auto *note = form.findChild<QLabel *>(QStringLiteral("lblRecorderClosed"));
        QCOMPARE(note->isVisibleTo(&form), answer);
        said = note->text();
    }

    if (!answer) {
        // Declined: the recorder records on, nothing was installed over it.
        QVERIFY(recorder.isRunning());
        QVERIFY(recorder.isCapturing());
        QVERIFY(videosIn(output).isEmpty());
        return;
    }
    QTRY_VERIFY_WITH_TIMEOUT(!recorder.isRunning(), 30000);
    const QStringList saved = videosIn(output);
    QCOMPARE(saved.size(), 1);
    const QString file = output + '/' + saved.first();
    QVERIFY(isSavedRecording(file));
    QVERIFY(videosIn(output + QStringLiteral("/TVX_TEMP")).isEmpty());
    QVERIFY2(said.contains(QStringLiteral("录屏软件已关闭，正在进行的录像已保存为“") + file + "”"),
             qPrintable(said));
    QCOMPARE(tree(m_home->installDir()), installedFiles());
}

// The uninstaller asks as well, in its window: Return on its question
// presses "是", and the recording is saved before anything is removed.
void TestQuorrel::recordingUninstallAsksAndSaves()
{
    QVERIFY(install());
    const QString dir = m_home->installDir();
    const QString output = m_home->path() + QStringLiteral("/Videos");
    RecorderSession::writeConfig(1, 0, output);
    RecorderSession recorder;
    recorder.setProgram(dir + QStringLiteral("/Mirelcap"));
    QVERIFY(recorder.start());
    QVERIFY(recorder.recordAFewSeconds(output) > 0);

    QProcess uninstaller;
    uninstaller.start(dir + QStringLiteral("/unin.exe"), QStringList());
    QVERIFY(uninstaller.waitForStarted(20000));
    QVERIFY(clickUntil(uninstaller, 300, 325,
                       [&uninstaller] { return !dialogOf(uninstaller).isEmpty(); }));
    // Asked, nothing done yet.
    QVERIFY(recorder.isCapturing());
    QVERIFY(uninstallEntryExists());
    const qint64 recorderPid = recorder.pid();
    QVERIFY(answerWithReturn(uninstaller));
    QTRY_VERIFY_WITH_TIMEOUT(!uninstallEntryExists(), 60000);
    // Ended before the removal, whether or not this test has reaped it yet.
    QVERIFY(!ProcessTable::isRunning(recorderPid));
    const QStringList saved = videosIn(output);
    QCOMPARE(saved.size(), 1);
    QVERIFY(isSavedRecording(output + '/' + saved.first()));
    QVERIFY(clickUntil(uninstaller, 300, 355,
                       [&uninstaller] { return uninstaller.state() == QProcess::NotRunning; }));
    QTRY_VERIFY_WITH_TIMEOUT(!QFileInfo::exists(dir), 30000);
}

void TestQuorrel::foldersOutsideAreKept_data()
{
    QTest::addColumn<QString>("folder");
    QTest::newRow("an empty folder of the user's") << QStringLiteral("Music");
    QTest::newRow("an empty folder beside the install folder")
        << QStringLiteral(".local/share/Other program");
    // The folders on the way to what the product writes go when the install
    // made them (their lines are the install's); others beside them stay.
    QTest::newRow("a folder beside the menu folder")
        << QStringLiteral(".local/share/applications/Other program");
    QTest::newRow("a folder on the desktop") << QStringLiteral("Desktop/mine");
}

// A folder line naming a place outside the install folder (a hand-edited
// or foreign install log) is not obeyed, even when that folder is empty.
void TestQuorrel::foldersOutsideAreKept()
{
    QFETCH(QString, folder);
    QVERIFY(install());
    const QString dir = m_home->installDir();
    const QString outside = m_home->path() + '/' + folder;
    QVERIFY(QDir().mkpath(outside));
    QFile log(dir + QStringLiteral("/install.log"));
    QVERIFY(log.open(QIODevice::Append));
    log.write(("folder\t" + outside + "\n").toUtf8());
    log.close();

    QProcess uninstaller;
    QVERIFY(uninstallThroughButtons(uninstaller));
    QTRY_VERIFY_WITH_TIMEOUT(!QFileInfo::exists(dir), 30000);
    QVERIFY(QFileInfo(outside).isDir());
    // The product's own menu folder goes.
    QVERIFY(!QFileInfo::exists(QFileInfo(m_home->startMenuEntry(kUninName)).path()));
}

// The user's data folder is reached through a link: the install and its
// uninstaller name the same folders differently, and the uninstall still
// removes every entry it made.
void TestQuorrel::linkedParentFolder()
{
    const QString real = m_home->path() + QStringLiteral("/disk/share");
    QVERIFY(QDir().mkpath(real));
    QVERIFY(QDir().mkpath(m_home->path() + QStringLiteral("/.local")));
    QVERIFY(QFile::link(real, m_home->dataDir()));
    QVERIFY(install());
    const QString dir = m_home->installDir();
    const QStringList entries = {m_home->desktopEntry(),
                                 m_home->startMenuEntry(QStringLiteral("Tavrix录屏软件")),
                                 m_home->startMenuEntry(kUninName)};
    for (const QString &entry : entries)
        QVERIFY(QFileInfo::exists(entry));

    QProcess uninstaller;
    QVERIFY(uninstallThroughButtons(uninstaller));
    for (const QString &entry : entries)
        QVERIFY2(!QFileInfo::exists(entry), qPrintable(entry));
    QVERIFY(!uninstallEntryExists());
    QVERIFY(m_server->requests().contains("/api/report/uninstall?soft_id=" + kSoftId +
                                          "&curr_ver=3.3.0"));
    QTRY_VERIFY_WITH_TIMEOUT(!QFileInfo::exists(real + QStringLiteral("/Tavrix录屏软件")), 30000);
    QVERIFY(QFileInfo(m_home->dataDir()).isSymLink());
}

// Two unattended installs into one folder at the same moment: one waits
// for the other, the install log stays whole, and the uninstall removes
// everything either made.
void TestQuorrel::twoInstallsAtOnce()
{
    const bool sound = !qgetenv("PULSE_SERVER").isEmpty();
    const bool hadSource = sound && hasCaptureSource();
    QProcess first;
    QProcess second;
    first.start(QStringLiteral(QUORREL_BINARY), {QStringLiteral("/autoinst")});
    second.start(QStringLiteral(QUORREL_BINARY), {QStringLiteral("/autoinst")});
    QVERIFY(first.waitForStarted(20000) && second.waitForStarted(20000));
    QVERIFY(endsByItself(first) && endsByItself(second));
    QCOMPARE(first.exitCode(), 0);
    QCOMPARE(second.exitCode(), 0);

    const QString dir = m_home->installDir();
    QCOMPARE(tree(dir), installedFiles());
    const QString log = fileText(dir + QStringLiteral("/install.log"));
    QVERIFY2(log.contains(QStringLiteral("folder\t.\n")), qPrintable(log));
    if (sound && !hadSource)
        QVERIFY2(log.contains(QStringLiteral("soundsource\t")), qPrintable(log));

    QProcess uninstaller;
    QVERIFY(uninstallThroughButtons(uninstaller));
    QTRY_VERIFY_WITH_TIMEOUT(!QFileInfo::exists(dir), 30000);
    QVERIFY(!QFileInfo::exists(QFileInfo(m_home->startMenuEntry(kUninName)).path()));
    if (sound && !hadSource)
        QTRY_VERIFY_WITH_TIMEOUT(!hasCaptureSource(), 20000);
}

void TestQuorrel::unattendedWithoutDisplay_data()
{
    QTest::addColumn<bool>("blocked");
    QTest::newRow("installs") << false;
    QTest::newRow("fails with one line") << true;
}

// Over ssh or from a script there is no display: "/autoinst" still
// installs, or ends with one line saying why.
void TestQuorrel::unattendedWithoutDisplay()
{
    QFETCH(bool, blocked);
    if (blocked)
        QVERIFY(writeFile(m_home->installDir(), "a file where the folder goes"));
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("DISPLAY"));
    environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
    environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
    QProcess installer;
    installer.setProcessEnvironment(environment);
    installer.start(QStringLiteral(QUORREL_BINARY), {QStringLiteral("/autoinst")});
    QVERIFY(installer.waitForStarted(20000));
    QVERIFY(endsByItself(installer, 120000));
    const QStringList said =
        QString::fromLocal8Bit(installer.readAllStandardError()).split('\n', Qt::SkipEmptyParts);
    QCOMPARE(installer.exitStatus(), QProcess::NormalExit);
    QCOMPARE(installer.exitCode(), blocked ? 1 : 0);
    QCOMPARE(said.size(), blocked ? 1 : 0);
    if (blocked) {
        QVERIFY2(said.first().startsWith(QStringLiteral("Quorrel: 无法写入安装目录")),
                 qPrintable(said.first()));
    } else {
        QCOMPARE(tree(m_home->installDir()), installedFiles());
        QVERIFY(uninstallEntryExists());
    }
}

// A relative XDG folder is invalid by the base-directory rules: the
// product goes to the default folders, with entries that name absolute
// paths and validate, and its uninstaller started anywhere removes it.
void TestQuorrel::relativeXdgFoldersAreIgnored()
{
    const QString work = m_home->path() + QStringLiteral("/work");
    QVERIFY(QDir().mkpath(work));
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_DATA_HOME"), QStringLiteral("data"));
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), QStringLiteral("config"));
    QProcess installer;
    installer.setProcessEnvironment(environment);
    installer.setWorkingDirectory(work);
    installer.start(QStringLiteral(QUORREL_BINARY), {QStringLiteral("/autoinst")});
    QVERIFY(installer.waitForStarted(20000));
    QVERIFY(endsByItself(installer));
    QCOMPARE(installer.exitCode(), 0);
    QCOMPARE(tree(work), QStringList());
    const QString dir = m_home->path() + QStringLiteral("/.local/share/Tavrix录屏软件");
    QCOMPARE(tree(dir), installedFiles());
    for (const QString &entry :
         {m_home->desktopEntry(), m_home->startMenuEntry(QStringLiteral("Tavrix录屏软件")),
          m_home->startMenuEntry(kUninName)}) {
        QVERIFY2(validDesktopEntry(entry), qPrintable(entry));
        const QHash<QString, QString> values = desktopEntry(entry);
        QVERIFY(values.value(QStringLiteral("Exec")).startsWith(QStringLiteral("\"/")));
        QVERIFY(values.value(QStringLiteral("Icon")).startsWith('/'));
    }
    QVERIFY(uninstallEntryExists());

    QProcess uninstaller;
    uninstaller.setProcessEnvironment(environment);
    uninstaller.setWorkingDirectory(m_home->path());
    QVERIFY(startRemoval(uninstaller, dir));
    QTRY_VERIFY_WITH_TIMEOUT(!uninstallEntryExists(), 20000);
    QTRY_VERIFY_WITH_TIMEOUT(!QFileInfo::exists(dir + QStringLiteral("/Mirelcap")), 20000);
    uninstaller.kill();
    uninstaller.waitForFinished(20000);
}

MIRELCAP_TEST_MAIN(TestQuorrel)
#include "tst_quorrel.moc"
