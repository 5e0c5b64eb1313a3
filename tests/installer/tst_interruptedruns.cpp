// Installs and uninstalls cut short at every step, by killing the built
// installer as a child process at the moment its install log shows that
// step: the next run finishes what was left, and the uninstall after it
// leaves nothing, checked against the files and the sound server.
#include "core/installfolderoperation.h"
#include "installertest.h"
#include "quorrelprocess.h"
#include "serviceserver.h"
#include "support/testenvironment.h"
#include "testfiles.h"

#include <QRegularExpression>
#include <QThread>

#include <csignal>
#include <functional>

namespace
{

// What an install of the built product leaves in the install folder: the
// payload as unpacked and the installer's own files beside it.
QStringList installedFiles()
{
    QStringList names = tree(QStringLiteral(QUORREL_PAYLOAD_STAGE));
    names << QStringLiteral("install.log") << QStringLiteral("logo.png")
          << QStringLiteral("unin.exe");
    names.sort();
    return names;
}

bool installUnattended()
{
    QProcess installer;
    installer.start(QStringLiteral(QUORREL_BINARY), {QStringLiteral("/autoinst")});
    const bool ok = installer.waitForStarted(20000) && endsByItself(installer) &&
                    installer.exitStatus() == QProcess::NormalExit && installer.exitCode() == 0;
    if (!ok)
        qInfo("install: %s", installer.readAllStandardError().constData());
    return ok;
}

// The last line of the install log, "" while there is none.
QString lastLogLine(const QString &dir)
{
    const QStringList lines =
        fileText(dir + QStringLiteral("/install.log")).split('\n', Qt::SkipEmptyParts);
    return lines.isEmpty() || !QFileInfo::exists(dir + QStringLiteral("/install.log"))
               ? QString()
               : lines.last();
}

// Kills process as soon as the install log's text holds at (or it ended by
// itself); the line the log ended with. poke, when given, is called about
// once a second meanwhile (a click that starts what is to be cut short).
template <typename At>
QString killAt(QProcess &process, const QString &dir, At at,
               const std::function<void()> &poke = nullptr)
{
    QElapsedTimer clock;
    clock.start();
    qint64 poked = -1000;
    while (process.state() != QProcess::NotRunning && clock.elapsed() < 120000) {
        if (poke && clock.elapsed() - poked >= 1000) {
            poked = clock.elapsed();
            poke();
        }
        if (at(fileText(dir + QStringLiteral("/install.log")))) {
            ::kill(pid_t(process.processId()), SIGKILL);
            break;
        }
        QCoreApplication::processEvents();
        QThread::usleep(200);
    }
    process.waitForFinished(20000);
    return lastLogLine(dir);
}

// The installer run under strace, which holds it for a minute in one of
// the given file system calls on one of paths: at its end (or, with
// beforeCall, at its start). The installer is the tracer's child.
void startHeld(QProcess &tracer, const QString &calls, const QStringList &paths, bool beforeCall)
{
    QStringList arguments = {"-f",
                             "--seccomp-bpf",
                             "-qq",
                             "-o",
                             "/dev/null",
                             "-e",
                             "trace=" + calls,
                             "-e",
                             "inject=" + calls + (beforeCall ? ":delay_enter=" : ":delay_exit=") +
                                 "60000000"};
    for (const QString &path : paths)
        arguments << "-P" << path;
    arguments << QStringLiteral(QUORREL_BINARY) << QStringLiteral("/autoinst");
    tracer.start(QStringLiteral("strace"), arguments);
}

// Kills the tracer's child once held() holds, or lets it end by itself; true
// when it was killed.
bool killHeld(QProcess &tracer, const std::function<bool()> &held)
{
    QElapsedTimer clock;
    clock.start();
    bool killed = false;
    while (tracer.state() != QProcess::NotRunning && clock.elapsed() < 120000 && !killed) {
        if (held()) {
            const QStringList children =
                fileText(QStringLiteral("/proc/%1/task/%1/children").arg(tracer.processId()))
                    .split(' ', Qt::SkipEmptyParts);
            for (const QString &child : children)
                killed = ::kill(pid_t(child.toInt()), SIGKILL) == 0 || killed;
        }
        QCoreApplication::processEvents();
        QThread::usleep(500);
    }
    // The tracer would sit out its delay.
    if (killed)
        tracer.kill();
    tracer.waitForFinished(20000);
    return killed;
}

// Runs the uninstaller of dir to its end: nothing in the log tells the
// removal from the finish page (a log of a run cut short may hold removed
// items already), so both buttons' places are pressed in turn until the
// program has ended.
bool uninstallThroughButtons(const QString &dir)
{
    QProcess uninstaller;
    uninstaller.start(dir + QStringLiteral("/unin.exe"), QStringList());
    if (!uninstaller.waitForStarted(20000))
        return false;
    QElapsedTimer clock;
    clock.start();
    while (uninstaller.state() != QProcess::NotRunning && clock.elapsed() < 60000) {
        const QStringList windows = windowsOf(uninstaller);
        for (const int y : {325, 355}) {
            if (!windows.isEmpty())
                clickAt(windows.first(), 300, y);
            QTest::qWait(400);
        }
    }
    return uninstaller.state() == QProcess::NotRunning;
}

// What after holds that before did not (+), and the other way round (-).
QString changes(const QStringList &before, const QStringList &after)
{
    QStringList said;
    for (const QString &entry : after)
        if (!before.contains(entry))
            said << '+' + entry;
    for (const QString &entry : before)
        if (!after.contains(entry))
            said << '-' + entry;
    return said.join(' ');
}

} // namespace

class TestInterruptedRuns : public QObject
{
    Q_OBJECT
private slots:
    // The session's sound server is shared: a source earlier tests' installs
    // left there would pass for each row's own and hide what a row leaves.
    void initTestCase() { unloadCaptureSource(); }
    void init()
    {
        renewCase(m_home, m_server);
        m_server->setDownloadInfo(
            QStringLiteral("{\"data\":{\"url\":\"%1/never.zip\",\"ver\":\"3.4.1\"}}")
                .arg(m_server->baseUrl())
                .toUtf8());
    }
    void killedInstallIsFinished_data();
    void killedInstallIsFinished();
    void killedUninstallRunsAgain_data();
    void killedUninstallRunsAgain();
    void usersSoundSourceStays();
    void killedMakingTheFolder_data();
    void killedMakingTheFolder();

private:
    // What the home holds that an install and its uninstall may touch: the
    // sound server's and the session's own files are not the product's.
    QStringList homeTree() const
    {
        return tree(m_home->path())
            .filter(QRegularExpression(QStringLiteral(
                "^(?!\\.config$|\\.config/pulse|\\.cache|started|opened|runtime/)")));
    }

    std::unique_ptr<FreshHome> m_home;
    std::unique_ptr<ServiceServer> m_server;
};

void TestInterruptedRuns::killedInstallIsFinished_data()
{
    QTest::addColumn<QString>("point");
    // Over an earlier install of the product; then uninstalled without a
    // second install first.
    QTest::addColumn<bool>("over");
    QTest::addColumn<bool>("again");
    QTest::newRow("install folder made") << "^folder\t\\.$" << false << true;
    QTest::newRow("in the first file") << "^pending\tfile\t" << false << true;
    QTest::newRow("after a file") << "^file\t" << false << true;
    QTest::newRow("in the uninstaller's copy") << "^pending\tfile\tunin\\.exe$" << false << true;
    QTest::newRow("in a menu folder") << "^pending\tfolder\t/" << false << true;
    QTest::newRow("in an entry") << "^pending\tshortcut\t" << false << true;
    QTest::newRow("after an entry") << "^shortcut\t" << false << true;
    QTest::newRow("asking the sound server") << "^pending\tsoundsource\t" << false << true;
    QTest::newRow("after the sound source") << "^(removed\t)?soundsource\t" << false << true;
    QTest::newRow("in the uninstall entry") << "^pending\tuninstallkey\t" << false << true;
    QTest::newRow("after the uninstall entry") << "^uninstallkey\t" << false << true;
    QTest::newRow("reinstall, a file kept aside") << "^replaced\t[^\t]*\tfile\t" << true << true;
    QTest::newRow("reinstall, the uninstall entry kept aside, then uninstalled")
        << "^replaced\t[^\t]*\tuninstallkey\t" << true << false;
}

// An install killed at any point is finished by the next, and the uninstall
// of that leaves nothing: no file, folder, entry or sound source.
void TestInterruptedRuns::killedInstallIsFinished()
{
    QFETCH(QString, point);
    QFETCH(bool, over);
    QFETCH(bool, again);
    const bool sound = !qgetenv("PULSE_SERVER").isEmpty();
    const bool hadSource = sound && hasCaptureSource();
    const QStringList before = homeTree();
    const QString dir = m_home->installDir();
    if (over)
        QVERIFY(installUnattended());

    QProcess killed;
    killed.start(QStringLiteral(QUORREL_BINARY), {QStringLiteral("/autoinst")});
    QVERIFY(killed.waitForStarted(20000));
    const QRegularExpression last(point);
    const QString at = killAt(killed, dir, [&last](const QString &log) {
        const QStringList lines = log.split('\n', Qt::SkipEmptyParts);
        return !lines.isEmpty() && last.match(lines.last()).hasMatch();
    });
    qInfo("killed at: %s", qPrintable(at));

    if (again) {
        QVERIFY(installUnattended());
        QCOMPARE(tree(dir), installedFiles());
        QVERIFY(uninstallEntryExists());
        if (sound)
            QTRY_VERIFY_WITH_TIMEOUT(hasCaptureSource(), 20000);
    }

    QVERIFY(uninstallThroughButtons(dir));
    QTRY_VERIFY_WITH_TIMEOUT(!QFileInfo::exists(dir), 30000);
    QVERIFY(!uninstallEntryExists());
    // The killed run's work folder goes with the next install, if any.
    const auto left = [this, again] {
        return homeTree().filter(QRegularExpression(again ? "" : "^(?!tmp/Quorrel-)"));
    };
    QTRY_VERIFY2_WITH_TIMEOUT(left() == before, qPrintable(changes(before, left())), 20000);
    if (sound && !hadSource)
        QTRY_VERIFY_WITH_TIMEOUT(!hasCaptureSource(), 20000);
}

void TestInterruptedRuns::killedUninstallRunsAgain_data()
{
    QTest::addColumn<int>("removed");
    // Killed once that many steps are undone; -1 at the finish page.
    QTest::newRow("at its first step") << 1;
    QTest::newRow("half-way") << 6;
    QTest::newRow("at the finish page") << -1;
}

// An uninstall killed at any point, also on its finish page, can be run
// again and finishes: the uninstaller and its log go last.
void TestInterruptedRuns::killedUninstallRunsAgain()
{
    QFETCH(int, removed);
    const bool sound = !qgetenv("PULSE_SERVER").isEmpty();
    const bool hadSource = sound && hasCaptureSource();
    const QStringList before = homeTree();
    const QString dir = m_home->installDir();
    QVERIFY(installUnattended());
    if (sound)
        QTRY_VERIFY_WITH_TIMEOUT(hasCaptureSource(), 20000);

    QProcess first;
    if (removed < 0) {
        QVERIFY(startRemoval(first, dir));
    } else {
        first.start(dir + QStringLiteral("/unin.exe"), QStringList());
        QVERIFY(first.waitForStarted(20000));
    }
    const QString log = dir + QStringLiteral("/install.log");
    if (removed < 0) {
        QTRY_VERIFY_WITH_TIMEOUT(!uninstallEntryExists() &&
                                     !QFileInfo::exists(dir + QStringLiteral("/Mirelcap")),
                                 20000);
        QTest::qWait(2000);
        first.kill();
        QVERIFY(first.waitForFinished(20000));
    } else {
        const QString at = killAt(
            first, dir,
            [removed](const QString &text) {
                return text.count(QStringLiteral("\nremoved\t")) >= removed;
            },
            [&first] {
                const QStringList windows = windowsOf(first);
                if (!windows.isEmpty())
                    clickAt(windows.first(), 300, 325);
            });
        qInfo("killed at: %s", qPrintable(at));
    }
    QTest::qWait(1500);
    QVERIFY(QFileInfo::exists(dir + QStringLiteral("/unin.exe")));
    QVERIFY(QFileInfo::exists(log));

    // What is left may be only the uninstaller and its log.
    QVERIFY(uninstallThroughButtons(dir));
    QTRY_VERIFY_WITH_TIMEOUT(!QFileInfo::exists(dir), 30000);
    QVERIFY(!uninstallEntryExists());
    QTRY_VERIFY2_WITH_TIMEOUT(homeTree() == before, qPrintable(changes(before, homeTree())), 20000);
    if (sound && !hadSource)
        QTRY_VERIFY_WITH_TIMEOUT(!hasCaptureSource(), 20000);
}

// A source of that name the user loaded before the install is not the
// install's: an install killed while it asks the sound server, and the
// uninstall after it, leave it loaded.
void TestInterruptedRuns::usersSoundSourceStays()
{
    if (qgetenv("PULSE_SERVER").isEmpty())
        QSKIP("No sound server");
    QVERIFY(!hasCaptureSource());
    const QString sink = toolOutput(QStringLiteral("pactl"), {"get-default-sink"}).trimmed();
    const QString own = toolOutput(QStringLiteral("pactl"), {"load-module", "module-remap-source",
                                                             "source_name=virtual-audio-capturer",
                                                             "master=" + sink + ".monitor"})
                            .trimmed();
    QVERIFY(!own.isEmpty());
    const auto ownLoaded = [&own] {
        return !soundServerList(QStringLiteral("modules"))
                    .filter(QRegularExpression('^' + own + '\t'))
                    .isEmpty();
    };
    const QString dir = m_home->installDir();

    QProcess killed;
    killed.start(QStringLiteral(QUORREL_BINARY), {QStringLiteral("/autoinst")});
    QVERIFY(killed.waitForStarted(20000));
    const QString at = killAt(killed, dir, [](const QString &log) {
        return log.contains(QStringLiteral("\npending\tsoundsource\t"));
    });
    qInfo("killed at: %s", qPrintable(at));
    QVERIFY(ownLoaded());

    QProcess uninstaller;
    QVERIFY(startRemoval(uninstaller, dir));
    QVERIFY(clickUntil(uninstaller, 300, 355,
                       [&uninstaller] { return uninstaller.state() == QProcess::NotRunning; }));
    QTRY_VERIFY_WITH_TIMEOUT(!QFileInfo::exists(dir), 30000);
    const bool stayed = ownLoaded();
    QProcess::execute(QStringLiteral("pactl"), {"unload-module", own});
    QVERIFY(stayed);
}

void TestInterruptedRuns::killedMakingTheFolder_data()
{
    // Held in a call on the folder named (by the folders it lacks: "parent"
    // the outermost, "folder" the install folder; "staged" the same under
    // the name it is made with before it is put in place), killed once the
    // folder or file named last exists.
    QTest::addColumn<QString>("calls");
    QTest::addColumn<QStringList>("held");
    QTest::addColumn<bool>("beforeCall");
    QTest::addColumn<QStringList>("killWhen");
    QTest::newRow("its first new parent made") << "mkdir" << QStringList{"parent", "staged parent"}
                                               << false << QStringList{"parent", "staged parent"};
    QTest::newRow("the install folder made, its log not yet")
        << "mkdir" << QStringList{"folder", "staged folder"} << false
        << QStringList{"folder", "staged folder"};
    QTest::newRow("its log written, the folders not yet in place")
        << "rename,renameat2" << QStringList{"parent"} << true
        << QStringList{"staged folder/install.log"};
}

// An install killed while it makes the install folder and the parents it
// lacks leaves nothing the next install and its uninstall do not remove.
void TestInterruptedRuns::killedMakingTheFolder()
{
    QFETCH(QString, calls);
    QFETCH(QStringList, held);
    QFETCH(bool, beforeCall);
    QFETCH(QStringList, killWhen);
    const QStringList before = homeTree();
    const QString dir = m_home->installDir();
    const QString parent = m_home->path() + QStringLiteral("/.local");
    QVERIFY(!QFileInfo::exists(parent));
    const QString staging = InstallFolderOperation::stagingPath(dir);
    const QHash<QString, QString> places = {
        {"parent", parent},
        {"folder", dir},
        {"staged parent", staging},
        {"staged folder", staging + dir.mid(parent.size())},
        {"staged folder/install.log", staging + dir.mid(parent.size()) + "/install.log"}};
    const auto placesOf = [&places](const QStringList &names) {
        QStringList paths;
        for (const QString &name : names)
            paths << (places.value(name).isEmpty() ? QStringLiteral("/nowhere")
                                                   : places.value(name));
        return paths;
    };

    QProcess tracer;
    startHeld(tracer, calls, placesOf(held), beforeCall);
    QVERIFY(tracer.waitForStarted(20000));
    const QStringList watched = placesOf(killWhen);
    const bool killed = killHeld(tracer, [&watched] {
        return std::any_of(watched.cbegin(), watched.cend(),
                           [](const QString &path) { return QFileInfo::exists(path); });
    });
    qInfo("%s; home: %s", killed ? "killed" : "not held",
          qPrintable(changes(before, homeTree()).left(300)));

    QVERIFY(installUnattended());
    QCOMPARE(tree(dir), installedFiles());
    QProcess uninstaller;
    QVERIFY(startRemoval(uninstaller, dir));
    QVERIFY(clickUntil(uninstaller, 300, 355,
                       [&uninstaller] { return uninstaller.state() == QProcess::NotRunning; }));
    QTRY_VERIFY_WITH_TIMEOUT(!QFileInfo::exists(dir), 30000);
    QTRY_VERIFY2_WITH_TIMEOUT(homeTree() == before, qPrintable(changes(before, homeTree())), 20000);
}

MIRELCAP_TEST_MAIN(TestInterruptedRuns)
#include "tst_interruptedruns.moc"
