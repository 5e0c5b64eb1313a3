// The install role driven inside the test: the real window, real resources
// registered at run time, a real HTTP server on 127.0.0.1 as the service.
#include "core/folderlock.h"
#include "core/tconfigfile.h"
#include "forms/tfrmcomminst.h"
#include "installertest.h"
#include "platform/registrystore.h"
#include "serviceserver.h"
#include "support/processes.h"
#include "support/testenvironment.h"
#include "testfiles.h"
#include "textfit.h"
#include "undeletablefile.h"

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QLockFile>
#include <QProgressBar>
#include <QStackedWidget>
#include <QStandardPaths>

#include <sys/wait.h>
#include <unistd.h>

namespace
{

// Besides being the expected text, kFailed and kBroken decide in install() whether the program
// must end: these two do, the https refusal does not.
const QString kFailed = QStringLiteral("安装失败，请联系官网客服获取免安装包！");
const QString kBroken = QStringLiteral("安装包解压失败，安装包已损坏!");
// Only the start of the message: the refused address follows it. The space at the end belongs to
// the text, so code that compares with a trimmed line has to trim this too.
const QString kHttps = QStringLiteral("https not supported! ");
// What an install of smallProduct() leaves in the install folder.
const QStringList kInstalled = {"Mirelcap",
                                "ffmpeg",
                                "font.otf",
                                "install.log",
                                "logo.png",
                                "platforms",
                                "platforms/plugin.so",
                                "unin.exe",
                                "water.png"};

// Notes the folder it was started in; its check mode (which the install
// runs) says it can run.
QByteArray program()
{
    // The shell creates "started" before pwd writes to it, so tests wait until the file has a size
    // above 0, not merely until it exists.
    return "#!/bin/sh\n[ \"$1\" = --check ] && exit 0\npwd > \"$HOME/started\"\n";
}

// A small product: the program, a font, a picture and a folder with a file.
QByteArray smallProduct(const QByteArray &font = QByteArray(4096, 'f'))
{
    // Six entries. The other names in kInstalled, which are install.log, logo.png and unin.exe,
    // are added by the install itself, so a change here has to be matched there.
    return makeZip({{QStringLiteral("Mirelcap"), program()},
                    {QStringLiteral("ffmpeg"), QByteArray("#!/bin/sh\n")},
                    {QStringLiteral("font.otf"), font},
                    {QStringLiteral("water.png"), QByteArray(512, 'w')},
                    {QStringLiteral("platforms/"), QByteArray()},
                    {QStringLiteral("platforms/plugin.so"), QByteArray("plugin")}});
}

// Builds the service's answer to the information request. info("{base}/pkg.zip", "3") gives
// {"data":{"ver":"3","url":"{base}/pkg.zip","framework_url":"{base}/fw.exe"}}. The caller replaces
// {base} with the server's address where the test needs it.
QByteArray info(const QString &url, const QString &ver)
{
    QString json = QStringLiteral("{\"data\":{\"ver\":\"%1\"").arg(ver);
    // A null address leaves the key out altogether; an empty but non-null one would be written as
    // an empty value.
    if (!url.isNull())
        json += QStringLiteral(",\"url\":\"%1\"").arg(url);
    return (json + QStringLiteral(",\"framework_url\":\"{base}/fw.exe\"}}")).toUtf8();
}

// The name has to be that of a button in the form, as the result of findChild() is used unchecked.
// It only clicks; clickAndWait() is for the clicks whose run must be over before the test goes on.
void click(TFrmCommInst &form, const char *name)
{
    form.findChild<QAbstractButton *>(QString::fromLatin1(name))->click();
}

// Asks isVisibleTo() and not isVisible(), so the answer is also right while the form itself is not
// shown.
bool retryOffered(const TFrmCommInst &form)
{
    return shownPage(form) == QLatin1String("tbProcess") &&
           form.findChild<QWidget *>(QStringLiteral("btnRetry"))->isVisibleTo(&form);
}

// Picks the reports out of the requests the server noted; those for information or archives do not
// count.
QStringList reports(const ServiceServer &server)
{
    return server.requests().filter(QStringLiteral("/api/report/"));
}

// A small file system of its own at path for the life of the object (root
// only).
class SmallDisk
{
public:
    // The mount point may already exist, as the temporary folder does; what it held is then hidden
    // until the unmount. If mount cannot be started or fails, the object stays unmounted and the
    // caller is to ask isMounted() and skip.
    SmallDisk(const QString &path, const QString &options) : m_path(path)
    {
        QDir().mkpath(path);
        // execute() gives the exit code, or a negative number if the tool did not start or
        // crashed, so 0 is the one sign of success.
        m_mounted = QProcess::execute(QStringLiteral("mount"),
                                      {"-t", "tmpfs", "-o", options, "tmpfs", path}) == 0;
    }
    ~SmallDisk()
    {
        // The lazy unmount detaches the disk even while a file on it is still open.
        if (m_mounted)
            QProcess::execute(QStringLiteral("umount"), {QStringLiteral("-l"), m_path});
    }
    bool isMounted() const { return m_mounted; }
    // Fills the disk up to its last block.
    void fill() const
    {
        QFile file(m_path + QStringLiteral("/filler"));
        if (!file.open(QIODevice::WriteOnly))
            return;
        const QByteArray block(64 * 1024, 'x');
        // The flush is needed because QFile buffers: without it a write could seem to succeed
        // after the disk is full. The loop ends at the first short write or failed flush.
        while (file.write(block) == block.size() && file.flush()) {
        }
    }

private:
    QString m_path;
    bool m_mounted = false;
};

} // namespace

// Runs the install as a user would: a test sets the service's answer, registers the settings and
// product as EmbeddedResources, builds a TFrmCommInst, and clicks. The order matters, because the
// form and its run find the resources and the server already in place. DialogAnswerer answers the
// boxes and keeps their texts; without answers of its own it lets a question be accepted.
// Afterwards the tests compare the page shown, the install folder, the uninstall entry, the
// desktop entries and the reports the server received. Tests without a payload pin the digest of
// the archive served.
class TestInstallFlow : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void install_data();
    void install();
    void downloadFillsTheBar();
    void lowSpaceStops();
    void failuresNameTheirCause_data();
    void failuresNameTheirCause();
    void foreignFilesAreAskedAbout_data();
    void foreignFilesAreAskedAbout();
    void usersFilesOfProductNamesStay_data();
    void usersFilesOfProductNamesStay();
    void temporaryFilesArePrivate_data();
    void temporaryFilesArePrivate();
    void killedRunsLeaveNoWorkFolder();
    void unattendedNeverAsks_data();
    void unattendedNeverAsks();
    void startNow();
    void frameworkPage_data();
    void frameworkPage();
    void entriesStartTheProgram_data();
    void entriesStartTheProgram();
    void customInstallToggles();
    void anotherInstallHoldsTheFolder();
    void closeAsksFirst();
    void damagedSettingsSaySo();
    void recorderThatCannotRunIsUndone();
    void failedReinstallKeepsTheEarlier();
    void keyboard();
    void closeDuringARunIsRefused_data();
    void closeDuringARunIsRefused();

private:
    // Both are handed to renewCase() before a test function or data row runs, so no test may count
    // on what an earlier one installed or requested.
    std::unique_ptr<FreshHome> m_home;
    std::unique_ptr<ServiceServer> m_server;
    // The archive the service offers for download.
    QByteArray m_served;
};

void TestInstallFlow::init()
{
    renewCase(m_home, m_server);
    // Set again for each case, since downloadFillsTheBar() puts a larger archive here. Tests that
    // pin a digest take it from m_served, which therefore has to be the very bytes served as
    // /pkg.zip.
    m_served = smallProduct();
    m_server->serveFile(QStringLiteral("/pkg.zip"), m_served);
}

// A row describes one run: what the build carries, what the service says, how the retry questions
// are answered, and the outcome. An empty message means that the install succeeds.
void TestInstallFlow::install_data()
{
    // Null for a build that has to download the product; install() then pins a digest in its
    // place.
    QTest::addColumn<QByteArray>("payload");
    // The answers to successive information requests, used in order. An empty one makes the
    // service answer 404.
    QTest::addColumn<QList<QByteArray>>("answers");
    // One entry for each retry question expected. install() compares the number of questions with
    // the length of this list, so an extra question fails the row as much as a missing one.
    QTest::addColumn<QList<bool>>("yes");
    QTest::addColumn<QString>("message");
    // The version the report and the uninstall entry must carry; left empty where nothing is
    // installed.
    QTest::addColumn<QString>("version");
    QTest::addColumn<bool>("tampered");

    const QByteArray product = smallProduct();
    // The data function runs before init(), so the address of the row's server is not known here.
    // install() puts it in place of {base}.
    const QByteArray good = info(QStringLiteral("{base}/pkg.zip"), QStringLiteral("3.4.1"));
    const QByteArray https = info(QStringLiteral("https://example.invalid/p.zip"), "3");
    const QByteArray noAddress = info(QString(), "3");
    // A build that carries the product installs its own version and needs no
    // download address.
    QTest::newRow("embedded payload")
        << product << QList<QByteArray>{good} << QList<bool>{} << QString() << "3.3.0" << false;
    QTest::newRow("embedded payload, https address")
        << product << QList<QByteArray>{https} << QList<bool>{} << QString() << "3.3.0" << false;
    QTest::newRow("embedded payload, no address") << product << QList<QByteArray>{noAddress}
                                                  << QList<bool>{} << QString() << "3.3.0" << false;
    QTest::newRow("service unreachable") << product << QList<QByteArray>{QByteArray()}
                                         << QList<bool>{} << QString() << "3.3.0" << false;
    // The version now comes from the service's answer, 3.4.1, while the embedded rows above keep
    // the 3.3.0 of the build although the same answer is served.
    QTest::newRow("downloaded payload") << QByteArray() << QList<QByteArray>{good} << QList<bool>{}
                                        << QString() << "3.4.1" << false;
    // A build without payload takes only the archive whose digest it names.
    QTest::newRow("downloaded payload, other archive")
        << QByteArray() << QList<QByteArray>{good} << QList<bool>{} << kFailed << QString() << true;
    QTest::newRow("downloaded payload, https address")
        << QByteArray() << QList<QByteArray>{https} << QList<bool>{}
        << kHttps + "https://example.invalid/p.zip" << QString() << false;
    // One question, answered no: the run ends with the failure message and asks nothing more.
    QTest::newRow("downloaded payload, no address, retry declined")
        << QByteArray() << QList<QByteArray>{noAddress} << QList<bool>{false} << kFailed
        << QString() << false;
    // The first answer has no address, the user says yes, and the second request gets a usable
    // one.
    QTest::newRow("downloaded payload, no address, retry answered")
        << QByteArray() << QList<QByteArray>{noAddress, good} << QList<bool>{true} << QString()
        << "3.4.1" << false;
    // A build that fetches the product cannot go on without an address,
    // whatever kept it from coming: it offers to try again, a few times.
    for (const QByteArray &bad :
         {QByteArray(), QByteArray("<html>oops</html>"), QByteArray("<500>")})
        QTest::newRow(qPrintable("downloaded payload, service answers " +
                                 (bad.isEmpty() ? QByteArray("404") : bad) + ", retry answered"))
            << QByteArray() << QList<QByteArray>{bad, good} << QList<bool>{true} << QString()
            << "3.4.1" << false;
    // One answer is listed but more requests are made, and they must keep failing. Three questions
    // are answered yes; the attempt after the third must end the run without a fourth question.
    QTest::newRow("downloaded payload, service down, retries run out")
        << QByteArray() << QList<QByteArray>{QByteArray()} << QList<bool>{true, true, true}
        << kFailed << QString() << false;
    // A zip file keeps its directory at the end, so the first half alone cannot be read as an
    // archive.
    QTest::newRow("truncated payload")
        << product.left(product.size() / 2) << QList<QByteArray>{good} << QList<bool>{} << kBroken
        << QString() << false;
    // The first entry is a proper one, so the row also shows that a bad entry later in the archive
    // leaves nothing of the earlier ones installed.
    QTest::newRow("zip-slip payload")
        << makeZip({{QStringLiteral("Mirelcap"), program()},
                    {QStringLiteral("../escaped.txt"), QByteArray("out")}})
        << QList<QByteArray>{good} << QList<bool>{} << kBroken << QString() << false;
}

// Runs one row and checks its outcome from three sides: what the user saw (boxes, page, quit),
// what is on the disk (files, entries, temporary folder) and what the service was told.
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
    // For a tampered row the digest is that of other bytes, so the archive served is whole but not
    // the one the build names.
    const QByteArray pinned = sha256Hex(tampered ? QByteArray("other") : m_served);
    // Either a payload or a digest is registered, never both.
    EmbeddedResources resources(quietSettings(), payload, payload.isNull() ? pinned : QByteArray());
    QVERIFY(resources.isValid());

    DialogAnswerer answerer(yes);
    TFrmCommInst form;
    QSignalSpy quit(&form, &TFrmCommInst::quitRequested);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    // Taken once the resources and the form exist, so that files they may keep in the temporary
    // folder do not count as leftovers of the run.
    const QStringList temporary = tree(QDir::tempPath());
    QVERIFY(clickAndWait(form, "btnInstall"));
    // Delivers what is still queued, so that a quit signalled late is counted below.
    QCoreApplication::processEvents();
    // The failures that cannot go on end the program; the https refusal
    // leaves the window open with a way back.
    const bool ends = message == kFailed || message == kBroken;
    QCOMPARE(quit.count(), ends ? 1 : 0);
    if (ends)
        QCOMPARE(quit.first().first().toInt(), 1);

    // Counts only the boxes about the connection; the message that ends a failed run is checked
    // separately.
    QCOMPARE(answerer.texts().filter(QStringLiteral("网络连接异常")).size(), yes.size());
    QCOMPARE(answerer.cutOff(), QStringList());
    const bool installs = message.isEmpty();
    // A failed run must have shown its message, perhaps after some retry questions. A successful
    // one may have shown those questions and nothing else.
    if (!installs)
        QVERIFY2(answerer.texts().contains(message), qPrintable(answerer.texts().join('|')));
    else
        QVERIFY2(answerer.texts().size() == yes.size(), qPrintable(answerer.texts().join('|')));

    const QString dir = m_home->installDir();
    // The archive's program must arrive as something that can be started, not merely as a file.
    QCOMPARE(QFileInfo(dir + QStringLiteral("/Mirelcap")).isExecutable(), installs);
    QCOMPARE(QFileInfo::exists(dir + QStringLiteral("/unin.exe")), installs);
    QCOMPARE(uninstallEntryExists(), installs);
    QCOMPARE(QFileInfo::exists(m_home->desktopEntry()), installs);
    // The folder one level above the install folder is where "../escaped.txt" would have landed.
    QVERIFY(!QFileInfo::exists(m_home->dataDir() + QStringLiteral("/escaped.txt")));
    // The install is reported once it is done, with the version installed.
    QCOMPARE(reports(*m_server),
             installs
                 ? QStringList{"/api/report/install?soft_id=tvxvideorecord_win&curr_ver=" + version}
                 : QStringList());
    // Nothing is left in the temporary folder.
    QCOMPARE(tree(QDir::tempPath()), temporary);
    if (installs) {
        QCOMPARE(shownPage(form), QStringLiteral("tbFinish"));
        QCOMPARE(tree(dir), kInstalled);
        QCOMPARE(uninstallValue(QStringLiteral("DisplayVersion")), version);
        QCOMPARE(form.findChild<QProgressBar *>(QStringLiteral("pbProgress"))->value(), 100);
    } else {
        QVERIFY(tree(dir).isEmpty());
    }
    // The final failure also opens the website. This happens outside the test's own calls, so it
    // is waited for, up to 20 s.
    if (message == kFailed)
        QTRY_COMPARE_WITH_TIMEOUT(m_home->opened(), QStringList{"http://www.tavrix.net/"}, 20000);
    if (message.startsWith(kHttps))
        QVERIFY(retryOffered(form));
    // The close button comes back on every way out.
    QVERIFY(form.findChild<QWidget *>(QStringLiteral("imgbtnClose"))->isEnabled());
    QVERIFY(form.findChild<QWidget *>(QStringLiteral("imgbtnClose"))->isVisibleTo(&form));
}

// Follows the progress bar through a slow download and the extraction after it, then checks that
// the large file arrived byte for byte.
void TestInstallFlow::downloadFillsTheBar()
{
    // Big enough to arrive in many pieces.
    QByteArray font(3 * 1024 * 1024, Qt::Uninitialized);
    // Random bytes hardly compress, so the archive stays at about 3 MB. With a font of equal bytes
    // it could shrink until it came in a single piece and the bar had nothing to show in between.
    for (int i = 0; i < font.size(); ++i)
        font[i] = static_cast<char>(QRandomGenerator::global()->generate());
    m_served = smallProduct(font);
    // Replaces the archive init() offered under the same path. The digest registered below is
    // taken from the same m_served, or the download would be refused.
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
    // Connected before the click, so that the first steps of the bar are recorded too.
    connect(bar, &QProgressBar::valueChanged, this, [&values](int value) { values << value; });
    QVERIFY(clickAndWait(form, "btnInstall"));

    QVERIFY(answerer.texts().isEmpty());
    QCOMPARE(values.last(), 100);
    // The bar may stand still but must not move back, also not where the download hands over to
    // the extraction.
    QVERIFY(std::is_sorted(values.cbegin(), values.cend()));
    // Both limits are excluded: within(20, 70) needs a value from 21 to 69. The steps at 20 and 70
    // themselves would be there even if the bar jumped from one phase to the next.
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

// The disk of 20 MB lies below the 100M the message speaks of, so the run has to stop before it
// makes the install folder.
void TestInstallFlow::lowSpaceStops()
{
    const QString small = m_home->path() + QStringLiteral("/small");
    QDir().mkpath(small);
    if (QProcess::execute(QStringLiteral("mount"),
                          {"-t", "tmpfs", "-o", "size=20m", "tmpfs", small}) != 0)
        QSKIP("cannot mount a small tmpfs here");
    // A failing check returns from the function at once; the guard still unmounts the disk then.
    const auto unmount = qScopeGuard([&small] {
        QProcess::execute(QStringLiteral("umount"), {QStringLiteral("-l"), small});
    });
    m_server->setDownloadInfo(info(m_server->baseUrl() + QStringLiteral("/pkg.zip"), "3"));
    EmbeddedResources resources(quietSettings(), smallProduct());
    QVERIFY(resources.isValid());

    DialogAnswerer answerer;
    TFrmCommInst form;
    QSignalSpy quit(&form, &TFrmCommInst::quitRequested);
    form.show();
    form.findChild<QLineEdit *>(QStringLiteral("edtPath"))->setText(small + QStringLiteral("/App"));
    QVERIFY(clickAndWait(form, "btnInstall"));

    // The message asks for another partition: the window stays and leads
    // back to the first page, where the folder can be changed.
    QCOMPARE(answerer.texts(),
             QStringList{"当前分区空间不足，剩余空间小于100M! 请重新选择另一分区安装"});
    QVERIFY(retryOffered(form));
    QCOMPARE(quit.count(), 0);
    QVERIFY(!QFileInfo::exists(small + QStringLiteral("/App")));
    QVERIFY(!uninstallEntryExists());
    // The way back does not start another run by itself; it only shows the first page again.
    click(form, "btnRetry");
    QCOMPARE(shownPage(form), QStringLiteral("tbInstall"));
}

// The first column picks the obstacle that failuresNameTheirCause() sets up, and has to match the
// names compared there. The second is the part of the message that states the cause.
void TestInstallFlow::failuresNameTheirCause_data()
{
    QTest::addColumn<QString>("setup");
    QTest::addColumn<QString>("message");
    QTest::newRow("parent folder cannot be written") << "immutable parent"
                                                     << "没有写入权限";
    QTest::newRow("a file in place of the parent") << "file parent"
                                                   << "是一个文件，不是文件夹";
    QTest::newRow("read-only disk") << "read-only disk"
                                    << "该磁盘是只读的";
    // The disk has 200 MB, enough to pass the check for free space, but room for six file entries,
    // while an install leaves nine in its folder. So it runs out of entries and not of bytes.
    QTest::newRow("disk out of file entries") << "no inodes"
                                              << "磁盘已满（无法再建文件）";
    QTest::newRow("full temporary folder") << "full temp"
                                           << "无法在临时文件夹";
    QTest::newRow("full configuration folder") << "full config"
                                               << "无法写入卸载信息";
    // The temporary folder's name as TMPDIR gives it, and the true reason.
    QTest::newRow("missing temporary folder") << "missing temp"
                                              << "/no such folder”中准备安装包：该文件夹不存在";
}

// Every failure says why in the user's words, leaves nothing installed and
// no report, and leads back to the first page instead of the success page.
void TestInstallFlow::failuresNameTheirCause()
{
    QFETCH(QString, setup);
    QFETCH(QString, message);
    m_server->setDownloadInfo(info(m_server->baseUrl() + QStringLiteral("/pkg.zip"), "3"));
    // Made while the temporary folder still takes files.
    EmbeddedResources resources(quietSettings(), smallProduct());
    QVERIFY(resources.isValid());
    // Depending on the setup this becomes a locked folder, a plain file or the mount point of a
    // disk. The install folder is then chosen as App below it.
    const QString place = m_home->path() + QStringLiteral("/place");
    QString parent = place;
    std::unique_ptr<SmallDisk> disk;
    std::unique_ptr<UndeletableFile> locked;
    // Only the environment variable is changed; the folder is not made, since its absence is the
    // obstacle.
    if (setup == QLatin1String("missing temp")) {
        qputenv("TMPDIR", QFile::encodeName(m_home->path() + QStringLiteral("/no such folder")));
    } else if (setup == QLatin1String("immutable parent")) {
        QDir().mkpath(place);
        locked = std::make_unique<UndeletableFile>(place);
        if (!locked->isLocked())
            QSKIP("cannot make a folder immutable here");
    } else if (setup == QLatin1String("file parent")) {
        QVERIFY(writeFile(place, "a file"));
    } else {
        // The two larger disks pass the check for free space, so the run gets as far as the fault
        // under test. The two of 1 MB only hold temporary files or the configuration, and are
        // filled up below.
        const QHash<QString, QString> options = {{"read-only disk", "size=200m,ro"},
                                                 {"no inodes", "size=200m,nr_inodes=6"},
                                                 {"full temp", "size=1m"},
                                                 {"full config", "size=1m"}};
        // The full disk is laid over the folder that must fail, and the install folder stays on
        // the normal disk. For the other two setups the disk carries the install folder itself.
        const QString mountPoint = setup == QLatin1String("full temp") ? QDir::tempPath()
                                   : setup == QLatin1String("full config")
                                       ? m_home->path() + QStringLiteral("/.config")
                                       : place;
        disk = std::make_unique<SmallDisk>(mountPoint, options.value(setup));
        if (!disk->isMounted())
            QSKIP("cannot mount a small tmpfs here");
        // Another program's entry, which a failed write must not cost.
        QVERIFY(RegistryStore(QStringLiteral("HKEY_LOCAL_MACHINE"))
                    .setValue(QStringLiteral("Software\\Other"), QStringLiteral("Name"),
                              QStringLiteral("kept")));
        // Filled only after the other program's value is stored, because that write needs room on
        // the disk as well.
        if (setup.startsWith(QLatin1String("full")))
            disk->fill();
    }
    // Where the temporary or configuration folder is at fault, the usual install folder is used.
    // Otherwise the folder lies below the obstacle.
    const QString dir =
        setup.startsWith(QLatin1String("full")) || setup == QLatin1String("missing temp")
            ? m_home->installDir()
            : parent + QStringLiteral("/App");

    DialogAnswerer answerer;
    TFrmCommInst form;
    QSignalSpy quit(&form, &TFrmCommInst::quitRequested);
    form.show();
    form.findChild<QLineEdit *>(QStringLiteral("edtPath"))->setText(dir);
    QVERIFY(clickAndWait(form, "btnInstall"));

    // One box, with no second message on top of it: the cause has to be in the first text the user
    // sees.
    QCOMPARE(answerer.texts().size(), 1);
    QVERIFY2(answerer.texts().first().contains(message), qPrintable(answerer.texts().first()));
    QVERIFY(retryOffered(form));
    QVERIFY(form.findChild<QLabel *>(QStringLiteral("lblWaitingInfo"))->text().contains(message));
    // The box and the page show the whole of it, long paths wrapped.
    QCOMPARE(answerer.cutOff(), QStringList());
    QCOMPARE(cutOffIn(form.findChild<QLabel *>(QStringLiteral("lblWaitingInfo"))), QString());
    const QWidget *retry = form.findChild<QWidget *>(QStringLiteral("btnRetry"));
    // A long message wraps over several lines, so the button has to move down with it and still
    // lie fully inside the window.
    QVERIFY(retry->mapTo(&form, QPoint()).y() >
            form.findChild<QLabel *>(QStringLiteral("lblWaitingInfo"))->geometry().bottom());
    QVERIFY(form.rect().contains(QRect(retry->mapTo(&form, QPoint()), retry->size())));
    QCOMPARE(quit.count(), 0);
    QVERIFY2(tree(dir).isEmpty(), qPrintable(tree(dir).join(' ')));
    // Below an obstacle the install folder must not even be left empty. For the remaining setups
    // the check above asks only that it holds nothing.
    if (!setup.startsWith(QLatin1String("full")) && setup != QLatin1String("missing temp"))
        QVERIFY(!QFileInfo::exists(dir));
    QVERIFY(!uninstallEntryExists());
    // Set only in the setups that use a small disk, which are the ones where the other program's
    // value was stored.
    if (disk)
        QCOMPARE(RegistryStore(QStringLiteral("HKEY_LOCAL_MACHINE"))
                     .value(QStringLiteral("Software\\Other"), QStringLiteral("Name")),
                 QStringLiteral("kept"));
    QVERIFY(!QFileInfo::exists(m_home->desktopEntry()));
    QVERIFY(!QFileInfo::exists(m_home->startMenuEntry(QStringLiteral("Tavrix录屏软件"))));
    QCOMPARE(reports(*m_server), QStringList());
}

void TestInstallFlow::foreignFilesAreAskedAbout_data()
{
    QTest::addColumn<bool>("answer");
    QTest::newRow("go on") << true;
    QTest::newRow("stop") << false;
}

// A folder that holds files of the user's own is named before anything is
// written there; the install leaves those files alone.
void TestInstallFlow::foreignFilesAreAskedAbout()
{
    // A yes must lead to a finished install beside the user's files; a no must lead back to the
    // first page with nothing written.
    QFETCH(bool, answer);
    const QString dir = m_home->path() + QStringLiteral("/Documents/Tavrix录屏软件");
    QVERIFY(writeFile(dir + QStringLiteral("/my notes.txt"), "mine"));
    QVERIFY(writeFile(dir + QStringLiteral("/recordings/clip.mp4"), "video"));
    m_server->setDownloadInfo(info(m_server->baseUrl() + QStringLiteral("/pkg.zip"), "3"));
    EmbeddedResources resources(quietSettings(), smallProduct());
    QVERIFY(resources.isValid());

    DialogAnswerer answerer({answer});
    TFrmCommInst form;
    form.show();
    form.findChild<QLineEdit *>(QStringLiteral("edtPath"))->setText(dir);
    QVERIFY(clickAndWait(form, "btnInstall"));

    QCOMPARE(answerer.texts().size(), 1);
    // The question names a file and a folder of the user's, so entries of both kinds have to be
    // looked at.
    QVERIFY(answerer.texts().first().contains(QStringLiteral("my notes.txt")));
    QCOMPARE(answerer.cutOff(), QStringList());
    QVERIFY(answerer.texts().first().contains(QStringLiteral("recordings")));
    QCOMPARE(shownPage(form), answer ? QStringLiteral("tbFinish") : QStringLiteral("tbInstall"));
    QCOMPARE(uninstallEntryExists(), answer);
    QCOMPARE(fileBytes(dir + QStringLiteral("/my notes.txt")), QByteArray("mine"));
    QCOMPARE(fileBytes(dir + QStringLiteral("/recordings/clip.mp4")), QByteArray("video"));
    // The record lists what the install wrote, and none of the user's files.
    const QString log = fileText(dir + QStringLiteral("/install.log"));
    // The entry for the program is there only after a yes. The two checks below hold for both
    // answers, so the user's files never get into the record of the install.
    QCOMPARE(log.contains(QStringLiteral("file\tMirelcap\n")), answer);
    QVERIFY(!log.contains(QStringLiteral("my notes")));
    QVERIFY(!log.contains(QStringLiteral("recordings")));
}

void TestInstallFlow::usersFilesOfProductNamesStay_data()
{
    QTest::addColumn<bool>("linked");
    QTest::addColumn<bool>("answer");
    QTest::newRow("linked folder, another folder taken") << true << true;
    QTest::newRow("linked folder, stop") << true << false;
    QTest::newRow("real folder, another folder taken") << false << true;
}

// Files of the user's that bear the product's names (its picture, its font,
// even a log) are the user's: the question says they would be replaced and
// offers another folder, and nothing is written before the answer.
void TestInstallFlow::usersFilesOfProductNamesStay()
{
    // In the linked rows the install folder is a link to the user's picture folder, so writing
    // through it would change files in a quite different place.
    QFETCH(bool, linked);
    QFETCH(bool, answer);
    const QString mine = m_home->path() + QStringLiteral("/Pictures/mine");
    const QStringList names = {"water.png", "font.otf", "logo.png", "install.log"};
    // The content carries the file's own name ("the user's water.png"), so a file replaced by the
    // product's, or by another of these, is noticed.
    for (const QString &name : names)
        QVERIFY(writeFile(mine + '/' + name, "the user's " + name.toUtf8()));
    const QString dir = m_home->installDir();
    if (linked) {
        // The parent has to exist for the link to be made; the install folder itself must not,
        // because the link takes its name.
        QVERIFY(QDir().mkpath(QFileInfo(dir).path()));
        QVERIFY(QFile::link(mine, dir));
    } else {
        for (const QString &name : names)
            QVERIFY(writeFile(dir + '/' + name, "the user's " + name.toUtf8()));
    }
    // Where the user's files really are: behind the link, or in the install folder itself.
    const QString userFolder = linked ? mine : dir;
    m_server->setDownloadInfo(info(m_server->baseUrl() + QStringLiteral("/pkg.zip"), "3"));
    EmbeddedResources resources(quietSettings(), smallProduct());
    QVERIFY(resources.isValid());

    DialogAnswerer answerer({answer});
    TFrmCommInst form;
    form.show();
    QVERIFY(clickAndWait(form, "btnInstall"));

    QCOMPARE(answerer.texts().size(), 1);
    const QString question = answerer.texts().first();
    // Three things must be in the question: that files would be overwritten, the name of one of
    // them, and the folder offered instead, which is the chosen path with " (2)" added.
    QVERIFY2(question.contains(QStringLiteral("会覆盖")) &&
                 question.contains(QStringLiteral("logo.png")) &&
                 question.contains(QStringLiteral("“%1 (2)”").arg(dir)),
             qPrintable(question));
    QCOMPARE(shownPage(form), answer ? QStringLiteral("tbFinish") : QStringLiteral("tbInstall"));
    for (const QString &name : names)
        QCOMPARE(fileBytes(userFolder + '/' + name), "the user's " + name.toUtf8());
    // Exactly the four files, so the product added nothing beside them whichever answer was given.
    QCOMPARE(tree(userFolder), QStringList({"font.otf", "install.log", "logo.png", "water.png"}));
    QCOMPARE(uninstallEntryExists(), answer);
    if (answer) {
        // Here yes means the other folder: the whole product goes there, and the uninstall entry
        // has to point there too.
        QCOMPARE(tree(dir + QStringLiteral(" (2)")), kInstalled);
        QCOMPARE(uninstallValue(QStringLiteral("UninstallString")),
                 dir + QStringLiteral(" (2)/unin.exe"));
    } else {
        QVERIFY(!QFileInfo::exists(dir + QStringLiteral(" (2)")));
    }
}

void TestInstallFlow::temporaryFilesArePrivate_data()
{
    QTest::addColumn<bool>("link");
    QTest::newRow("someone's file of the old name") << false;
    QTest::newRow("a link of the old name") << true;
}

// What others leave in a shared temporary folder is neither read, written
// nor in the way.
void TestInstallFlow::temporaryFilesArePrivate()
{
    QFETCH(bool, link);
    // A file or link that sits in the temporary folder under a fixed name before the run begins.
    const QString planted = QDir::tempPath() + QStringLiteral("/tvxvideorecord_win.zip");
    const QString victim = m_home->path() + QStringLiteral("/victim.txt");
    QVERIFY(writeFile(victim, "keep me"));
    if (link)
        QVERIFY(QFile::link(victim, planted));
    else
        QVERIFY(writeFile(planted, "not a zip"));
    // Held so that it cannot be deleted. A run that insisted on this name would have to fail,
    // while one that works under a name of its own does not notice.
    UndeletableFile locked(planted);
    m_server->setDownloadInfo(info(m_server->baseUrl() + QStringLiteral("/pkg.zip"), "3"));
    EmbeddedResources resources(quietSettings(), smallProduct());
    QVERIFY(resources.isValid());

    DialogAnswerer answerer;
    TFrmCommInst form;
    form.show();
    const QStringList temporary = tree(QDir::tempPath());
    QVERIFY(clickAndWait(form, "btnInstall"));

    QCOMPARE(answerer.texts(), QStringList());
    QCOMPARE(shownPage(form), QStringLiteral("tbFinish"));
    QCOMPARE(tree(m_home->installDir()), kInstalled);
    locked.release();
    // Had the run written through the link, the bytes would have ended up in this file.
    QCOMPARE(fileBytes(victim), QByteArray("keep me"));
    // Makes sure the planted entry was in the listing taken before the run. Only then does the
    // equal listing afterwards show that it is still there.
    QVERIFY(temporary.contains(QStringLiteral("tvxvideorecord_win.zip")));
    QCOMPARE(tree(QDir::tempPath()), temporary);
}

// A run killed mid-way leaves its work folder with the archive in it; the
// next run removes it, and leaves the folder of a run still going.
void TestInstallFlow::killedRunsLeaveNoWorkFolder()
{
    // Two work folders that look alike; only the state of the lock inside tells the ended run from
    // the one still going.
    const QString dead = QDir::tempPath() + QStringLiteral("/Quorrel-dead01");
    const QString live = QDir::tempPath() + QStringLiteral("/Quorrel-live01");
    for (const QString &folder : {dead, live})
        QVERIFY(writeFile(folder + QStringLiteral("/tvxvideorecord_win.zip"), "archive"));
    // The killed run's mark: taken by a process that then ended without
    // giving it back.
    const pid_t child = ::fork();
    if (child == 0) {
        // The lock is taken in the child, so its mark names a process that no longer exists.
        // _exit() skips destructors; an ordinary return would let QLockFile remove the mark, and
        // the folder would not look like that of a killed run.
        QLockFile mark(dead + QStringLiteral("/owner.lock"));
        ::_exit(mark.tryLock(0) ? 0 : 1);
    }
    // Waiting for the child makes sure that it has ended before the install looks at the mark. The
    // exit status tells whether it got the lock at all.
    int status = -1;
    QCOMPARE(::waitpid(child, &status, 0), child);
    QVERIFY(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    // Held by this process until the test ends, so the run finds its owner alive.
    QLockFile running(live + QStringLiteral("/owner.lock"));
    QVERIFY(running.tryLock(0));
    m_server->setDownloadInfo(info(m_server->baseUrl() + QStringLiteral("/pkg.zip"), "3"));
    EmbeddedResources resources(quietSettings(), smallProduct());
    QVERIFY(resources.isValid());

    DialogAnswerer answerer;
    TFrmCommInst form;
    QVERIFY(clickAndWait(form, "btnInstall"));

    QCOMPARE(shownPage(form), QStringLiteral("tbFinish"));
    QVERIFY(!QFileInfo::exists(dead));
    QCOMPARE(tree(live), QStringList({"owner.lock", "tvxvideorecord_win.zip"}));
    // Neither the dead run's folder nor a new one of this pattern may remain after the install.
    QCOMPARE(QDir(QDir::tempPath()).entryList({QStringLiteral("Quorrel-*")}, QDir::Dirs),
             QStringList{"Quorrel-live01"});
}

void TestInstallFlow::unattendedNeverAsks_data()
{
    QTest::addColumn<bool>("embedded");
    QTest::addColumn<int>("fault");
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("message");
    const QByteArray good = info(QStringLiteral("{base}/pkg.zip"), QStringLiteral("3.4.1"));
    const QByteArray https = info(QStringLiteral("https://example.invalid/p.zip"), "3");
    const QByteArray noAddress = info(QString(), "3");
    using F = ServiceServer::Fault;
    // One line for each way the service can behave. The message is what a build that has to
    // download must report; an empty one means that it succeeds.
    const struct {
        const char *name;
        F fault;
        QByteArray answer;
        QString message;
    } services[] = {
        {"answers", F::None, good, QString()},
        {"stalls", F::Stall, good, kFailed},
        {"trickles", F::Trickle, good, kFailed},
        {"fails", F::Fail, good, kFailed},
        {"lies about the length", F::Lie, good, kFailed},
        {"gives an https address", F::None, https, kHttps},
        {"gives no address", F::None, noAddress, kFailed},
        {"gives no JSON", F::None, "<html>busy</html>", kFailed},
    };
    // Gives two rows for each of the eight behaviours, 16 in all: one with the product embedded,
    // which must end with 0, and one that downloads and must end with 1 wherever a message is
    // listed.
    for (const auto &service : services) {
        // A build that carries the product installs whatever the service does.
        QTest::addRow("embedded, service %s", service.name)
            << true << int(service.fault) << service.answer << 0 << QString();
        QTest::addRow("download, service %s", service.name)
            << false << int(service.fault) << service.answer << (service.message.isEmpty() ? 0 : 1)
            << service.message;
    }
}

// "/autoinst" has nobody to ask: it never shows a box, ends by itself within
// the time limits of its requests, and says why on one line of the error
// output when it fails.
void TestInstallFlow::unattendedNeverAsks()
{
    // Starts the form with the switch and then only waits for the quit signal: no button is
    // clicked and no window is shown.
    QFETCH(bool, embedded);
    QFETCH(int, fault);
    QFETCH(QByteArray, answer);
    QFETCH(int, exitCode);
    QFETCH(QString, message);
    m_server->setDownloadInfo(answer.replace("{base}", m_server->baseUrl().toUtf8()));
    m_server->setFault(static_cast<ServiceServer::Fault>(fault));
    EmbeddedResources resources(quietSettings(), embedded ? smallProduct() : QByteArray(),
                                embedded ? QByteArray() : sha256Hex(m_served));
    QVERIFY(resources.isValid());

    DialogAnswerer answerer;
    ErrorOutput errors;
    // The first entry is the program's name, as on a command line; the switch follows it.
    TFrmCommInst form({QStringLiteral("Quorrel"), QStringLiteral("/autoinst")});
    // False tells the caller not to show the window.
    QVERIFY(!form.showMainForm());
    // Connected after showMainForm(), so the run must signal its end from the event loop later on.
    // A signal sent within that call would be missed and the wait would time out.
    QSignalSpy quit(&form, &TFrmCommInst::quitRequested);
    // The slowest allowed: the information request's deadline and the
    // download's trickle limit.
    QTRY_VERIFY_WITH_TIMEOUT(!quit.isEmpty(), 60000);

    QCOMPARE(answerer.texts(), QStringList());
    QCOMPARE(quit.first().first().toInt(), exitCode);
    // Only lines that begin with the program's name and a colon count; other output, such as
    // warnings from libraries, is passed over.
    const QStringList said = errors.lines().filter(
        QRegularExpression(QStringLiteral("^") + QCoreApplication::applicationName() + ": "));
    QCOMPARE(said.size(), exitCode == 0 ? 0 : 1);
    // Trimmed because kHttps ends with a space, which need not survive at the end of a line.
    if (exitCode != 0)
        QVERIFY2(said.first().contains(message.trimmed()), qPrintable(said.first()));
    QCOMPARE(QFileInfo::exists(m_home->installDir() + QStringLiteral("/Mirelcap")), exitCode == 0);
    QCOMPARE(uninstallEntryExists(), exitCode == 0);
    // Nor does it open pages nobody would read.
    QVERIFY(m_home->opened().isEmpty());
}

void TestInstallFlow::startNow()
{
    m_server->setDownloadInfo(info(m_server->baseUrl() + QStringLiteral("/pkg.zip"), "3.4.1"));
    // The address has two places to fill, [VERSION] and [from]; the check at the end shows what
    // has to stand there.
    EmbeddedResources resources(
        quietSettings({{QStringLiteral("OpenWebsiteAfterInstall"),
                        QStringLiteral("http://example.invalid/help?v=[VERSION]&f=[from]")}}),
        smallProduct());
    QVERIFY(resources.isValid());

    DialogAnswerer answerer;
    TFrmCommInst form;
    QSignalSpy quit(&form, &TFrmCommInst::quitRequested);
    form.show();
    QVERIFY(clickAndWait(form, "btnInstall"));
    QCOMPARE(shownPage(form), QStringLiteral("tbFinish"));
    // The button on the last page starts the program, opens the page and closes the installer.
    click(form, "btnInstallExit");

    // The installed program runs on its own, and the page names the version
    // installed and the installer's distribution tag (its name after the
    // first "_").
    // It starts in its own folder, where it finds its font and picture.
    const QString started = m_home->path() + QStringLiteral("/started");
    // The program runs in a process of its own, so its mark appears some time after the click.
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(started).size() > 0, 20000);
    QCOMPARE(fileText(started).trimmed(), m_home->installDir());
    // The version is the build's 3.3.0, although the service offers 3.4.1, since the product was
    // embedded. The tag comes from the test program's own name, tst_installflow, which gives
    // "installflow".
    QTRY_COMPARE_WITH_TIMEOUT(
        m_home->opened(), QStringList{"http://example.invalid/help?v=3.3.0&f=installflow"}, 20000);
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
    // When the file is not served, the request for it fails; the install must finish all the same.
    if (served)
        m_server->serveFile(QStringLiteral("/fw.exe"), QByteArray("framework installer"));
    QByteArray answer = info(m_server->baseUrl() + QStringLiteral("/pkg.zip"), "3.4.1");
    // The archive's address is complete already; this fills the {base} left in framework_url.
    m_server->setDownloadInfo(answer.replace("{base}", m_server->baseUrl().toUtf8()));
    EmbeddedResources resources(quietSettings({{QStringLiteral("DotNetCheck"), true},
                                               {QStringLiteral("DotNetVerRequired"), "4.0"}}),
                                smallProduct());
    QVERIFY(resources.isValid());

    DialogAnswerer answerer;
    TFrmCommInst form;
    form.show();
    QVERIFY(clickAndWait(form, "btnInstall"));

    const QString file = QDir::tempPath() + QStringLiteral("/DotNetFramework.exe");
    // The download is tried in both rows, so the row without a file tests a failed download and
    // not a skipped one.
    QVERIFY(m_server->requests().contains(QStringLiteral("/fw.exe")));
    QCOMPARE(QFileInfo::exists(file), served);
    // The box announces the framework's installer, so it may appear only when that file has
    // arrived. A failed download stays silent.
    QCOMPARE(answerer.texts().size(), served ? 1 : 0);
    if (served) {
        QVERIFY(answerer.texts().first().startsWith(QStringLiteral("即将开始安装Windows")));
        QTRY_COMPARE_WITH_TIMEOUT(m_home->opened(),
                                  QStringList{QUrl::fromLocalFile(file).toString()}, 20000);
    }
    // The install goes on whatever happened there.
    QCOMPARE(shownPage(form), QStringLiteral("tbFinish"));
}

// While another install or uninstall holds the folder, the window says so
// and installs nothing; once it is free, the install goes on.
void TestInstallFlow::anotherInstallHoldsTheFolder()
{
    m_server->setDownloadInfo(info(m_server->baseUrl() + QStringLiteral("/pkg.zip"), "3"));
    EmbeddedResources resources(quietSettings(), smallProduct());
    QVERIFY(resources.isValid());
    // Kept behind a pointer so that the lock can be given up in the middle of the test, while the
    // same window stays open.
    auto other = std::make_unique<FolderLock>(m_home->installDir());
    QVERIFY(other->tryLock());

    DialogAnswerer answerer;
    TFrmCommInst form;
    form.show();
    QVERIFY(clickAndWait(form, "btnInstall"));
    QCOMPARE(answerer.texts(),
             QStringList{QStringLiteral("另一个安装程序正在安装或卸载“%1”，请等它结束后再试。")
                             .arg(m_home->installDir())});
    QCOMPARE(answerer.cutOff(), QStringList());
    // The run never got as far as the progress page, so the first page is still there and no retry
    // button is involved.
    QCOMPARE(shownPage(form), QStringLiteral("tbInstall"));
    QVERIFY(!QFileInfo::exists(m_home->installDir() + QStringLiteral("/Mirelcap")));
    QVERIFY(!uninstallEntryExists());

    // Destroying the lock object frees the folder. The second click then has to work in the same
    // window, without a restart.
    other.reset();
    QVERIFY(clickAndWait(form, "btnInstall"));
    QCOMPARE(shownPage(form), QStringLiteral("tbFinish"));
    QCOMPARE(tree(m_home->installDir()), kInstalled);
}

// Folder names with characters that have a meaning to the shell or in a desktop entry, and which
// the install must therefore quote correctly.
void TestInstallFlow::entriesStartTheProgram_data()
{
    QTest::addColumn<QString>("folder");
    QTest::newRow("spaces") << QStringLiteral("My Apps");
    QTest::newRow("quotes") << QStringLiteral("it's \"here\"");
    // Unquoted or within double quotes, a shell would replace both parts, the first by the home
    // folder and the second by the output of a command.
    QTest::newRow("dollar and backquote") << QStringLiteral("$HOME `id`");
    // The backslash is the escape character of desktop entries, so a single one written as it is
    // would be lost or misread.
    QTest::newRow("backslash") << QStringLiteral("a\\b");
    QTest::newRow("Chinese") << QStringLiteral("软件");
    QTest::newRow("leading dash") << QStringLiteral("-rf");
    // In the Exec line of a desktop entry "%f" is a code for a file to open, so the percent sign
    // has to be doubled there.
    QTest::newRow("percent") << QStringLiteral("100%f");
}

// The desktop's own launchers start the installed program from every entry
// the install made, whatever the folder is called; every entry validates.
void TestInstallFlow::entriesStartTheProgram()
{
    QFETCH(QString, folder);
    for (const char *tool : {"gio", "gtk-launch", "desktop-file-validate"}) {
        if (QStandardPaths::findExecutable(QLatin1String(tool)).isEmpty())
            QSKIP("needs gio, gtk-launch and desktop-file-validate");
    }
    m_server->setDownloadInfo(info(m_server->baseUrl() + QStringLiteral("/pkg.zip"), "3"));
    EmbeddedResources resources(quietSettings(), smallProduct());
    QVERIFY(resources.isValid());
    // The odd name is that of the parent folder; the product's own folder below it is the same in
    // all rows.
    const QString dir = m_home->path() + '/' + folder + QStringLiteral("/Tavrix录屏软件");
    DialogAnswerer answerer;
    TFrmCommInst form;
    form.findChild<QLineEdit *>(QStringLiteral("edtPath"))->setText(dir);
    QVERIFY(clickAndWait(form, "btnInstall"));
    QCOMPARE(shownPage(form), QStringLiteral("tbFinish"));

    const QString menuEntry = m_home->startMenuEntry(QStringLiteral("Tavrix录屏软件"));
    const QString started = m_home->path() + QStringLiteral("/started");
    // The id for gtk-launch is the entry's path below the applications folder with "/" turned into
    // "-": the sub-folder and the file both bear the product's name, which therefore appears
    // twice.
    const QList<QPair<QString, QStringList>> launches = {
        {QStringLiteral("gio"), {QStringLiteral("launch"), m_home->desktopEntry()}},
        {QStringLiteral("gio"), {QStringLiteral("launch"), menuEntry}},
        // By its desktop id, as a menu starts it.
        {QStringLiteral("gtk-launch"), {QStringLiteral("Tavrix录屏软件-Tavrix录屏软件")}},
    };
    for (const auto &launch : launches) {
        // Removes the mark of the launch before, which would otherwise make this one look
        // successful.
        QFile::remove(started);
        QProcess launcher;
        launcher.setProcessChannelMode(QProcess::MergedChannels);
        launcher.start(launch.first, launch.second);
        QVERIFY(launcher.waitForFinished(30000));
        QVERIFY2(launcher.exitCode() == 0,
                 qPrintable(launch.first + ": " + QString::fromLocal8Bit(launcher.readAll())));
        // A launcher may end before the program it started has written its mark, so its exit code
        // alone is not enough.
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(started).size() > 0, 20000);
        // The script writes its working folder, so this shows both that the path survived the
        // quoting and that the entry starts the program in its own folder.
        QCOMPARE(fileText(started).trimmed(), dir);
    }
    // The uninstall entry is only validated. Launching it would remove what the loop above needs.
    for (const QString &entry : {m_home->desktopEntry(), menuEntry,
                                 m_home->startMenuEntry(QStringLiteral("卸载Tavrix录屏软件"))}) {
        int exitCode = -1;
        const QString said =
            toolOutput(QStringLiteral("desktop-file-validate"), {entry}, &exitCode);
        // The validator can print remarks and still exit with 0, so its output has to be empty as
        // well.
        QVERIFY2(exitCode == 0 && said.isEmpty(), qPrintable(entry + ": " + said));
    }
}

// Opens and closes the part of the first page where the folder can be chosen. No install is run.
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
    // Not made until the product is installed into it.
    QVERIFY(!QFileInfo::exists(m_home->installDir()));

    QTest::mouseClick(down, Qt::LeftButton);
    QCOMPARE(form.height(), 500);
    QVERIFY(!down->isVisible() && up->isVisible());
    QTest::mouseClick(up, Qt::LeftButton);
    // Closed again the window is 400 high, one less than the 401 it starts with, so the two
    // numbers are not interchangeable here.
    QCOMPARE(form.height(), 400);
    QVERIFY(down->isVisible() && !up->isVisible());
}

// Without answers of its own the answerer accepts the question, so the window closes and the
// program quits. keyboard() covers the case where the user says no.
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
    // Waited for, as the signal may come only after the click has returned.
    QTRY_COMPARE(quit.count(), 1);
}

// The keyboard alone installs: the page's button holds the focus, which is
// seen, Return presses it, and Esc asks as the close button does.
void TestInstallFlow::keyboard()
{
    EmbeddedResources resources(quietSettings(), smallProduct());
    QVERIFY(resources.isValid());
    // The one question in this test, whether to leave, is answered no, so the window has to stay
    // for the install.
    DialogAnswerer answerer({false});
    TFrmCommInst form;
    QSignalSpy quit(&form, &TFrmCommInst::quitRequested);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    // A widget has the focus only while its window is the active one, so both are waited for
    // before the button is checked.
    form.activateWindow();
    QTRY_VERIFY(form.isActiveWindow());
    auto *install = form.findChild<QAbstractButton *>(QStringLiteral("btnInstall"));
    QTRY_VERIFY(install->hasFocus());
    // The button is drawn once with the focus and once without. If the pictures were equal, a
    // keyboard user could not see where the focus is.
    const QImage focused = install->grab().toImage();
    install->clearFocus();
    QVERIFY(focused != install->grab().toImage());
    // Given back because Return, sent to the window below, has to find the button focused.
    install->setFocus();

    QTest::keyClick(&form, Qt::Key_Escape);
    QTRY_COMPARE(answerer.texts(), QStringList{"您确定要退出安装吗?"});
    QCOMPARE(quit.count(), 0);
    QVERIFY(form.isVisible());

    // The key goes to the window and not to the button, as it would for a user; the page is then
    // polled for up to 60 s until the install is done.
    QTest::keyClick(&form, Qt::Key_Return);
    const QWidget *close = form.findChild<QWidget *>(QStringLiteral("imgbtnClose"));
    QTRY_COMPARE_WITH_TIMEOUT(shownPage(form), QStringLiteral("tbFinish"), 60000);
    // The close button is unusable during the run, so its return marks the end. After that the
    // focus has to be on the next page's button.
    QTRY_VERIFY(close->isEnabled());
    QVERIFY(uninstallEntryExists());
    QTRY_VERIFY(form.findChild<QAbstractButton *>(QStringLiteral("btnInstallExit"))->hasFocus());
}

// An installed recorder that cannot run here (a library missing) undoes
// the install, and the user hears what is missing.
void TestInstallFlow::recorderThatCannotRunIsUndone()
{
    // The script fails whatever it is asked, with the exit code and the kind of message a program
    // gives when a shared library is not found. The install learns of it when it runs the check
    // mode.
    const QByteArray product =
        makeZip({{QStringLiteral("Mirelcap"),
                  QByteArray("#!/bin/sh\necho 'libyuv.so.0: cannot open shared object file' >&2\n"
                             "exit 127\n")},
                 {QStringLiteral("ffmpeg"), QByteArray("#!/bin/sh\n")}});
    EmbeddedResources resources(quietSettings(), product);
    QVERIFY(resources.isValid());
    DialogAnswerer answerer;
    TFrmCommInst form;
    form.show();
    QVERIFY(clickAndWait(form, "btnInstall"));

    QCOMPARE(answerer.texts().size(), 1);
    // The start is the program's own sentence; the library's name can only come from the error
    // output of the recorder, so it must be passed on to the user.
    QVERIFY2(answerer.texts().first().startsWith(QStringLiteral("录屏软件无法在本系统上运行（")) &&
                 answerer.texts().first().contains(QStringLiteral("libyuv.so.0")),
             qPrintable(answerer.texts().first()));
    QVERIFY(retryOffered(form));
    // The folder itself has to be gone and not just emptied, since this install had made it.
    QVERIFY(!QFileInfo::exists(m_home->installDir()));
    QVERIFY(!uninstallEntryExists());
    QVERIFY(!QFileInfo::exists(m_home->desktopEntry()));
    QCOMPARE(reports(*m_server), QStringList());
}

// A reinstall over an earlier install that fails (its recorder cannot run
// here) leaves the earlier one as it was: its files, its log, its entry and
// its uninstall entry, and its recorder runs.
void TestInstallFlow::failedReinstallKeepsTheEarlier()
{
    const QString dir = m_home->installDir();
    {
        // The block ends the first installer's window, answerer and resources before the second
        // one's are made, as if the program had been started twice.
        EmbeddedResources resources(quietSettings({{"Version", "3.3.0"}}), smallProduct());
        QVERIFY(resources.isValid());
        DialogAnswerer answerer;
        TFrmCommInst form;
        form.show();
        QVERIFY(clickAndWait(form, "btnInstall"));
        QCOMPARE(shownPage(form), QStringLiteral("tbFinish"));
    }
    // Puts the install into one list that can be compared: names with the digest of their content,
    // then the desktop entry and two values of the uninstall entry. A changed version or a single
    // changed byte makes the lists differ.
    const auto state = [this, &dir] {
        QStringList said;
        for (const QString &name : tree(dir))
            said << name + ' ' + sha256Hex(fileBytes(dir + '/' + name));
        return said << fileBytes(m_home->desktopEntry()) << uninstallValue("DisplayVersion")
                    << uninstallValue("UninstallString");
    };
    const QStringList before = state();
    {
        // The new product differs in each way an undo has to handle: a changed program, a font of
        // other size and content, and extra.dat, which the earlier install did not have.
        const QByteArray product =
            makeZip({{QStringLiteral("Mirelcap"), QByteArray("#!/bin/sh\nexit 127\n")},
                     {QStringLiteral("ffmpeg"), QByteArray("#!/bin/sh\n")},
                     {QStringLiteral("font.otf"), QByteArray(100, 'n')},
                     {QStringLiteral("extra.dat"), QByteArray("new")}});
        EmbeddedResources resources(quietSettings({{"Version", "3.4.0"}}), product);
        QVERIFY(resources.isValid());
        DialogAnswerer answerer;
        TFrmCommInst form;
        form.show();
        QVERIFY(clickAndWait(form, "btnInstall"));
        // Makes sure that the reinstall did fail. Without this the comparison below would not test
        // an undo.
        QVERIFY(retryOffered(form));
    }
    QCOMPARE(state(), before);
    // Exit code 0 comes from the first product's script; the second one's would give 127.
    QCOMPARE(QProcess::execute(dir + QStringLiteral("/Mirelcap"), {QStringLiteral("--check")}), 0);
}

// Settings the program cannot read end it with a message in the
// interface's language, not the parser's English.
void TestInstallFlow::damagedSettingsSaySo()
{
    // The JSON text breaks off inside a string, so it cannot be parsed. The product itself is
    // whole, which leaves the settings as the one cause of the failure.
    EmbeddedResources resources("{\"Title\": \"Tavrix", smallProduct());
    QVERIFY(resources.isValid());
    DialogAnswerer answerer;
    TFrmCommInst form;
    // Connected before showMainForm(), so the quit is counted whether it is signalled within that
    // call or later.
    QSignalSpy quit(&form, &TFrmCommInst::quitRequested);
    QVERIFY(!form.showMainForm());
    QTRY_COMPARE(quit.count(), 1);
    QCOMPARE(quit.first().first().toInt(), 1);
    QCOMPARE(answerer.texts(),
             QStringList{"安装程序中的配置数据已损坏，无法安装，请重新下载安装程序。"});
}

// Names the moment at which the window is closed. The answer is delayed by 3 s only in the first
// row, to hold the run on the progress page while it waits for the service.
void TestInstallFlow::closeDuringARunIsRefused_data()
{
    QTest::addColumn<QString>("point");
    QTest::addColumn<int>("answerDelayMs");
    QTest::newRow("while the service answers late") << "progress page" << 3000;
    QTest::newRow("the moment the log appears") << "log" << 0;
    QTest::newRow("while the entries are written") << "entry" << 0;
}

// The window manager's close (Alt+F4, a close from the task bar) reaches
// the window as a close event: during a run it is refused, as the close
// button is away then, and the run goes on to its end.
void TestInstallFlow::closeDuringARunIsRefused()
{
    QFETCH(QString, point);
    QFETCH(int, answerDelayMs);
    m_server->setAnswerDelay(answerDelayMs);
    EmbeddedResources resources(quietSettings(), smallProduct());
    QVERIFY(resources.isValid());
    DialogAnswerer answerer;
    TFrmCommInst form;
    QSignalSpy quit(&form, &TFrmCommInst::quitRequested);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    const QString dir = m_home->installDir();
    // Tells whether the moment of the row has come. The log and the menu entry are recognised by
    // their files appearing, the remaining row by the page shown.
    const auto reached = [&]() {
        if (point == QLatin1String("log"))
            return QFileInfo::exists(dir + QStringLiteral("/install.log"));
        if (point == QLatin1String("entry"))
            return QFileInfo::exists(m_home->startMenuEntry(QStringLiteral("Tavrix录屏软件")));
        return shownPage(form) == QLatin1String("tbProcess");
    };
    int closes = 0;
    // The install is driven by clickAndWait(), so the close has to come from a timer that fires in
    // the event loop during the run. The interval of 1 ms is short so as to hit moments that pass
    // quickly.
    QTimer closer;
    closer.setInterval(1);
    connect(&closer, &QTimer::timeout, &form, [&]() {
        // The condition may stay true for the rest of the run, so the counter limits the test to a
        // single close.
        if (reached() && closes == 0) {
            ++closes;
            form.close();
        }
    });
    closer.start();
    QVERIFY(clickAndWait(form, "btnInstall"));
    closer.stop();

    // Shows that the moment was really met while the run was on. With 0 the checks below would
    // pass without a close ever having been tried.
    QCOMPARE(closes, 1);
    QVERIFY(form.isVisible());
    QCOMPARE(quit.count(), 0);
    QCOMPARE(shownPage(form), QStringLiteral("tbFinish"));
    QCOMPARE(tree(dir), kInstalled);
    QVERIFY(uninstallEntryExists());
    // Lines for files the install adds itself. In the row that closes when the log appears, they
    // show that the record was still completed afterwards.
    const QString log = fileText(dir + QStringLiteral("/install.log"));
    QVERIFY(log.contains(QStringLiteral("file\tunin.exe\n")));
    QVERIFY(log.contains(QStringLiteral("file\tlogo.png\n")));
    // The refusal is silent: the question that closeAsksFirst() expects on the first page must not
    // come up during a run.
    QCOMPARE(answerer.texts(), QStringList());
}

MIRELCAP_TEST_MAIN(TestInstallFlow)
#include "tst_installflow.moc"
