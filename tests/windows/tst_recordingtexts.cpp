/*
 * Checks the Chinese sentences that RecordingTexts::notices builds from a list of recording
 * notices. The table gives notices, a flag for whether the recording has ended, and the exact
 * expected text, so a change of wording or punctuation fails here.
 */
#include "support/testenvironment.h"
#include "windows/recordingtexts.h"

namespace
{
RecordingNotice told(RecordingNotice::Kind kind, double at_s,
                     SoundSource source = SoundSource::Microphone)
{
    RecordingNotice notice;
    notice.kind = kind;
    // Notices carry microseconds while the table is written in seconds: 5 becomes 5000000.
    notice.at_us = qint64(at_s * 1e6);
    notice.source = source;
    return notice;
}
} // namespace

// What the saved-file notice and the bar's tooltip say of a recording's
// silences: each as the stretch it lasted.
class TestRecordingTexts : public QObject
{
    Q_OBJECT

private slots:
    void silences_data()
    {
        using Kind = RecordingNotice::Kind;
        QTest::addColumn<QList<RecordingNotice>>("notices");
        QTest::addColumn<bool>("ended");
        QTest::addColumn<QString>("said");
        QTest::newRow("silent to the end")
            << QList<RecordingNotice>{told(Kind::SourceSilent, 5)} << true
            << QStringLiteral("麦克风从 00:00:05 到结束一直没有声音。");
        QTest::newRow("still silent while recording")
            << QList<RecordingNotice>{told(Kind::SourceSilent, 5)} << false
            << QStringLiteral("麦克风从 00:00:05 起一直没有声音。");
        // Two silences give two lines in time order, joined by one newline with none at the end.
        // The second starts at 3725 s, which is 3600 + 2 * 60 + 5 and so reads 01:02:05.
        QTest::newRow("heard again, then silent again to the end")
            << QList<RecordingNotice>{told(Kind::SourceSilent, 0), told(Kind::SourceHeard, 12),
                                      told(Kind::SourceSilent, 3725)}
            << true
            << QStringLiteral("麦克风从 00:00:00 到 00:00:12 没有声音。\n"
                              "麦克风从 01:02:05 到结束一直没有声音。");
        // Expects an empty string even though the recording has ended.
        QTest::newRow("the gentle word is not repeated")
            << QList<RecordingNotice>{told(Kind::NothingPlaying, 0, SoundSource::System)} << true
            << QString();
    }

    void silences()
    {
        QFETCH(QList<RecordingNotice>, notices);
        QFETCH(bool, ended);
        QFETCH(QString, said);
        QCOMPARE(RecordingTexts::notices(notices, ended), said);
    }
};

MIRELCAP_TEST_MAIN(TestRecordingTexts)
#include "tst_recordingtexts.moc"
