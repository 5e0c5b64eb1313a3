// The check that an installed recorder can run, on real child processes:
// stand-ins for the recorder and its ffmpeg, and a real program that the
// dynamic loader refuses for a missing library.
#include "core/recordercheck.h"
#include "support/testenvironment.h"
#include "testfiles.h"

#include <QProcess>
#include <QSignalSpy>

namespace
{

// Stands in for an installed program: QProcess can start the result by its path, as it would a
// compiled one. The permissions are set after the file is written, because there must be a file to
// set them on.
void writeProgram(const QString &path, const QByteArray &script)
{
    writeFile(path, "#!/bin/sh\n" + script + "\n");
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

// Succeeds when its first two arguments are -hide_banner -version. With others the test fails, &&
// skips the echo, and that status 1 becomes the script's own exit code.
const QByteArray kGoodFfmpeg =
    "[ \"$1 $2\" = '-hide_banner -version' ] && echo 'ffmpeg version 5.1'";
// Called with --check it exits 0 at once. Otherwise exec turns the shell itself into a ten-minute
// sleep, like a program showing its window, so killing the child leaves no sleep behind.
const QByteArray kGoodRecorder = "[ \"$1\" = --check ] || exec sleep 600\nexit 0";

} // namespace

class TestRecorderCheck : public QObject
{
    Q_OBJECT

private slots:
    void tellsWhatIsMissing_data()
    {
        QTest::addColumn<QByteArray>("recorder");
        QTest::addColumn<QByteArray>("ffmpeg");
        // Empty: the recorder can run; else words the message must hold.
        QTest::addColumn<QStringList>("missing");
        QTest::newRow("both run") << kGoodRecorder << kGoodFfmpeg << QStringList();
        // The library stands on the second line of stderr, so passing on just the first line would
        // fail this row.
        QTest::newRow("the recorder names a missing plugin")
            << QByteArray(
                   "echo 'Qt: loading' >&2\necho 'libqxcb.so: libxcb-icccm.so.4 missing' >&2\n"
                   "exit 1")
            << kGoodFfmpeg << QStringList{"libxcb-icccm.so.4"};
        // Here stderr holds noise and the useful line is on stdout, the reverse of the row above,
        // so both channels have to reach the message.
        QTest::newRow("the recorder says what is missing")
            << QByteArray("echo 'XDG_RUNTIME_DIR not set' >&2\n"
                          "echo 'Mirelcap cannot run, missing: libpulse.so.0'\nexit 1")
            << kGoodFfmpeg << QStringList{"libpulse.so.0"};
        // An empty script means that no file is made. The row must fail even where the system has
        // an ffmpeg of its own.
        QTest::newRow("no ffmpeg beside it")
            << kGoodRecorder << QByteArray() << QStringList{"ffmpeg", "文件不存在"};
        QTest::newRow("ffmpeg cannot load its libraries")
            << kGoodRecorder
            << QByteArray(
                   "echo 'ffmpeg: error while loading shared libraries: libx264.so.164' >&2\n"
                   "exit 127")
            << QStringList{"libx264.so.164"};
        QTest::newRow("a recorder without check mode opens its window")
            << QByteArray("exec sleep 600") << kGoodFfmpeg << QStringList{"Mirelcap", "没有回应"};
        // The shell sends the signal to itself, so the child ends by a signal and has no exit code
        // to report.
        QTest::newRow("the recorder crashes")
            << QByteArray("kill -SEGV $$") << kGoodFfmpeg << QStringList{"Mirelcap", "异常退出"};
        QTest::newRow("fails without a word")
            << QByteArray("exit 3") << kGoodFfmpeg << QStringList{"Mirelcap", "3"};
    }
    void tellsWhatIsMissing()
    {
        QFETCH(QByteArray, recorder);
        QFETCH(QByteArray, ffmpeg);
        QFETCH(QStringList, missing);
        QTemporaryDir dir;
        writeProgram(dir.filePath(QStringLiteral("Mirelcap")), recorder);
        if (!ffmpeg.isEmpty())
            writeProgram(dir.filePath(QStringLiteral("ffmpeg")), ffmpeg);
        RecorderCheck check(dir.filePath(QStringLiteral("Mirelcap")), 3000);
        // Connected before start(), so that no emission is missed by the count at the end.
        QSignalSpy finished(&check, &RecorderCheck::finished);
        check.start();
        // One row's recorder sleeps for 600 seconds; the check has to give up by itself for the
        // signal to come within these 20.
        QVERIFY(finished.wait(20000));
        const QString told = finished.first().first().toString();
        // With no words expected the loop below does nothing, so this alone proves success: an
        // empty message.
        if (missing.isEmpty())
            QVERIFY2(told.isEmpty(), qPrintable(told));
        for (const QString &word : missing)
            QVERIFY2(told.contains(word), qPrintable(told));
        QCOMPARE(finished.size(), 1);
    }

    // What the installed recorder of the reports did: the dynamic loader
    // cannot find a library, and names it.
    void namesALibraryTheLoaderCannotFind()
    {
        QTemporaryDir dir;
        const QString recorder = dir.filePath(QStringLiteral("Mirelcap"));
        // A real ELF program is needed, since a script would never make the loader fail. The copy
        // keeps the execute permission.
        QVERIFY(QFile::copy(QStringLiteral("/bin/true"), recorder));
        // Adds a needed library that does not exist, so the loader stops before main() runs. The
        // result is also non-zero when patchelf itself cannot be started.
        QCOMPARE(QProcess::execute(QStringLiteral("patchelf"),
                                   {QStringLiteral("--add-needed"),
                                    QStringLiteral("libQt5X11Extras-gone.so.5"), recorder}),
                 0);
        writeProgram(dir.filePath(QStringLiteral("ffmpeg")), kGoodFfmpeg);
        RecorderCheck check(recorder);
        QSignalSpy finished(&check, &RecorderCheck::finished);
        check.start();
        QVERIFY(finished.wait(20000));
        QVERIFY2(finished.first().first().toString().contains("libQt5X11Extras-gone.so.5"),
                 qPrintable(finished.first().first().toString()));
    }

    // The window's thread keeps running while the recorder is checked.
    void neverHoldsTheCaller()
    {
        QTemporaryDir dir;
        writeProgram(dir.filePath(QStringLiteral("Mirelcap")), "sleep 2\nexit 0");
        writeProgram(dir.filePath(QStringLiteral("ffmpeg")), kGoodFfmpeg);
        RecorderCheck check(dir.filePath(QStringLiteral("Mirelcap")));
        QSignalSpy finished(&check, &RecorderCheck::finished);
        check.start();
        // The recorder sleeps for two seconds. Had start() waited for it, the signal would already
        // be counted here; it must come later, from the event loop that wait() runs.
        QVERIFY(finished.isEmpty());
        QVERIFY(finished.wait(20000));
    }
};

MIRELCAP_TEST_MAIN(TestRecorderCheck)
#include "tst_recordercheck.moc"
