#include "recordingbar.h"
#include "support/testenvironment.h"
#include "windows/recordingtexts.h"
#include "windows/soundlevelmeter.h"

#include <QLabel>
#include <QProcess>
#include <QScopeGuard>

using namespace RecordingBar;

namespace
{
bool muteMicrophone(bool muted)
{
    QProcess pactl;
    pactl.start(QStringLiteral("pactl"),
                {QStringLiteral("set-source-mute"), QStringLiteral("microphone"),
                 QLatin1String(muted ? "1" : "0")});
    return pactl.waitForFinished(kSlow_ms) && pactl.exitCode() == 0;
}

QString noticeShown(const ScreenFloating &bar)
{
    // Shown on the bar, which itself may be out of the way of the area.
    auto *label = bar.findChild<QLabel *>(QStringLiteral("text_notice"));
    return label && label->isVisibleTo(&bar) ? label->text() : QString();
}
} // namespace

// A muted microphone on the bar: named, with what to check, while it is
// silent; gone from the bar once it is heard; its stretch kept for the
// saved-file notice.
class TestSilentMicrophone : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        if (qEnvironmentVariableIsEmpty("PULSE_SERVER"))
            QSKIP("needs the test sound server");
    }

    void toldOnTheBarAndTakenBack()
    {
        QTemporaryDir output;
        QVERIFY(muteMicrophone(true));
        auto unmute = qScopeGuard([] { muteMicrophone(false); });
        auto bar = make(output.path(), int(SoundChoice::Microphone));
        QString error;
        QVERIFY2(begin(*bar, &error), qPrintable(error));

        QTRY_VERIFY_WITH_TIMEOUT(noticeShown(*bar).contains(QStringLiteral("麦克风从 00:00:00 起")),
                                 kSlow_ms);
        QVERIFY2(noticeShown(*bar).contains(QStringLiteral("静音")), qPrintable(noticeShown(*bar)));
        auto *meter = bar->findChild<SoundLevelMeter *>(QStringLiteral("meter_microphone"));
        QVERIFY(meter);
        QVERIFY(meter->isVisibleTo(bar.get())); // the bar itself may be hidden
        QVERIFY(meter->level().isSilent());

        QVERIFY(muteMicrophone(false));
        QTRY_VERIFY_WITH_TIMEOUT(noticeShown(*bar).isEmpty(), kSlow_ms);
        QTRY_VERIFY_WITH_TIMEOUT(!meter->level().isSilent(), kSlow_ms);
        const QString saved = RecordingTexts::notices(bar->recording().notices());
        QVERIFY2(saved.startsWith(QStringLiteral("麦克风从 00:00:00 到 00:00:")),
                 qPrintable(saved));
        QStringList segments;
        QVERIFY(RecordingBar::stop(*bar, &segments));
    }
};

MIRELCAP_TEST_MAIN(TestSilentMicrophone)
#include "tst_silentmicrophone.moc"
