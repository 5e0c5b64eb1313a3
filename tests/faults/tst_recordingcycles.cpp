#include "recordingbar.h"
#include "support/processes.h"
#include "support/testenvironment.h"
#include "windows/mainwindow.h"
#include "windows/messagedismisser.h"

#include <QPushButton>
#include <QScopeGuard>

using namespace RecordingBar;

namespace
{

constexpr int kCycles = 50;
constexpr int kSettled = 5; // cycles before the baseline: caches fill, fonts load

struct Usage {
    int fds = 0;
    int children = 0;
    int windows = 0;
    qint64 rss_kB = 0;
};

Usage usage()
{
    Usage now;
    now.fds = QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::Files | QDir::System).size();
    now.children = childProcesses(QCoreApplication::applicationPid()).size();
    now.windows = QApplication::topLevelWidgets().size();
    QFile status(QStringLiteral("/proc/self/status"));
    if (status.open(QIODevice::ReadOnly))
        for (const QByteArray &line : status.readAll().split('\n'))
            if (line.startsWith("VmRSS:"))
                now.rss_kB = line.mid(6).trimmed().split(' ').first().toLongLong();
    return now;
}

ScreenFloating *currentBar()
{
    for (QWidget *widget : QApplication::topLevelWidgets())
        if (auto *bar = qobject_cast<ScreenFloating *>(widget))
            return bar;
    return nullptr;
}

bool noticeShown()
{
    for (QWidget *widget : QApplication::topLevelWidgets())
        if (widget->inherits("VideoMessage") && widget->isVisible())
            return true;
    return false;
}

} // namespace

// Many recordings in one run of the program: each start, pause, continue and
// stop with its join and notice must give back what it took.
class TestRecordingCycles : public QObject
{
    Q_OBJECT

    QTemporaryDir output;

    // One whole recording through the main window; empty when it went well.
    QString cycle(MainWindow &window)
    {
        // Saved files are named to the second: a cycle lasts longer, as any
        // recording a user makes does.
        QElapsedTimer took;
        took.start();
        auto atLeastASecond =
            qScopeGuard([&] { QTest::qWait(qMax(0, 1100 - int(took.elapsed()))); });
        QMetaObject::invokeMethod(&window, "on_screenSelected",
                                  Q_ARG(QRect, QRect(100, 100, 160, 120)));
        ScreenFloating *bar = currentBar();
        if (!bar)
            return QStringLiteral("no bar");
        QString error;
        if (!begin(*bar, &error) || !pause(*bar) || !begin(*bar, &error))
            return QStringLiteral("recording: ") + error;
        bar->on_btn_stop_clicked();
        if (!QTest::qWaitFor(noticeShown, kSlow_ms))
            return QStringLiteral("no notice");
        QMetaObject::invokeMethod(&window, "on_closeVMsg");
        return QString();
    }

private slots:
    void initTestCase()
    {
        if (qEnvironmentVariableIsEmpty("PULSE_SERVER"))
            QSKIP("needs the test sound server");
        QVERIFY(settleReturningUser(output.path()));
    }

    void fiftyCyclesGiveBackWhatTheyTook()
    {
        MessageDismisser answerer;
        MainWindow window;
        Usage baseline;
        for (int i = 0; i < kCycles; ++i) {
            const QString failure = cycle(window);
            QVERIFY2(failure.isEmpty(),
                     qPrintable(QStringLiteral("cycle %1: %2").arg(i).arg(failure)));
            if (i + 1 == kSettled) {
                // Open, the window measures the microphone's level; minimised, it
                // ends those runs too.
                window.showMinimized();
                QTRY_COMPARE_WITH_TIMEOUT(usage().children, 0, kSlow_ms);
                baseline = usage();
            }
        }
        QVERIFY2(answerer.texts.isEmpty(), qPrintable(answerer.texts.join(QLatin1Char('\n'))));
        QCOMPARE(QDir(output.path()).entryList({QStringLiteral("*.mp4")}, QDir::Files).size(),
                 kCycles);

        window.showMinimized();
        QTRY_COMPARE_WITH_TIMEOUT(usage().children, 0, kSlow_ms);
        const Usage end = usage();
        qInfo("after %d cycles: %d open files, %lld kB resident; after %d: %d files, %lld kB",
              kSettled, baseline.fds, baseline.rss_kB, kCycles, end.fds, end.rss_kB);
        QCOMPARE(end.windows, baseline.windows);
        QVERIFY2(end.fds <= baseline.fds + 2, qPrintable(QString::number(end.fds)));
        // Noise of the allocator and Qt's caches stays well below this; one
        // leaked bar, dialog or process buffer per cycle would not.
        QVERIFY2(end.rss_kB - baseline.rss_kB < 16 * 1024,
                 qPrintable(QString::number(end.rss_kB - baseline.rss_kB)));
    }
};

MIRELCAP_TEST_MAIN(TestRecordingCycles)
#include "tst_recordingcycles.moc"
