/*
 * Exercises the settings store, and the video config that reads and writes through it, against a
 * real INI file. Each test starts from a deleted file and a freshly opened store. Tests that look
 * at the disk close the store first, then read or rewrite the file with a plain QSettings or
 * QFile. The keys and numbers are spelled out as literals, so a renamed key or a changed default
 * shows up here.
 */
#include "engine/qglobal.h"
#include "engine/qvideoconfig.h"
#include "engine/settings.h"
#include "support/testenvironment.h"

#include <QSettings>

class TestSettings : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        // The path comes from QGlobal, so that is initialised first; the file is removed before
        // the open, or the last test's values could be read in.
        QGlobal::init();
        QFile::remove(QGlobal::configPath());
        Settings::open(QGlobal::configPath());
    }
    void cleanup() { Settings::close(); }

    void foldersUnderTheUsersDataFolder()
    {
        const QString data = QDir::homePath() + QStringLiteral("/.local/share/tst_settings");
        QCOMPARE(QGlobal::configPath(), data + QStringLiteral("/config.ini"));
        QCOMPARE(QGlobal::defaultOutputPath(), data);
        QVERIFY(QDir(data).exists());
        QVERIFY(QDir(data + QStringLiteral("/log")).exists());
    }

    void defaultsWithoutFileLeaveNoFile()
    {
        QVideoConfig config;
        QCOMPARE(int(config.sound()), 1);
        QCOMPARE(int(config.videoQuality()), 1);
        QCOMPARE(config.videoFormat().number(), 0);
        QCOMPARE(config.outputPath(), QGlobal::defaultOutputPath());
        const QWaterMark &mark = config.waterMark();
        QCOMPARE(int(mark.markType()), 0);
        QCOMPARE(mark.textMarkPos(), 0);
        QCOMPARE(mark.textMarkColor(), 1);
        QCOMPARE(mark.textMarkFontSize(), 36);
        QCOMPARE(mark.textMark(), QString());
        QCOMPARE(mark.imageMarkPos(), 0);
        QCOMPARE(mark.imageMarkPath(), QString());
        QVERIFY(Settings::boolValue(SettingsKey::kStart, SettingsKey::kFirst, true));
        // Closing flushes, so a stray write would be on disk by the time the file is looked for.
        Settings::close();
        QVERIFY(!QFile::exists(QGlobal::configPath()));
    }

    void settersWriteThroughToTheFile()
    {
        QVideoConfig config;
        config.setSound(SoundChoice(2));
        config.setVideoQuality(Quality(1)); // the value already held is still written
        config.setVideoFormat(OutputFormat::stored(1));
        // Backslashes and non-ASCII characters have to survive the INI escaping, so this path is
        // read back twice: by a plain QSettings and by a new config.
        config.setOutputPath(QStringLiteral("C:\\Users\\me\\视频"));
        config.waterMark().setMarkType(MarkKind(2));
        config.waterMark().setTextMark(QStringLiteral("a:b 'c' %d"));
        config.waterMark().setTextMarkFontSize(48);
        Settings::setValue(SettingsKey::kStart, SettingsKey::kFirst, false);
        Settings::close(); // flushes

        QSettings file(QGlobal::configPath(), QSettings::IniFormat);
        QCOMPARE(file.value("video/audio_type").toInt(), 2);
        QVERIFY(file.contains("video/video_quality"));
        QCOMPARE(file.value("video/video_format").toInt(), 1);
        QCOMPARE(file.value("video/output_path").toString(), QStringLiteral("C:\\Users\\me\\视频"));
        QCOMPARE(file.value("mark/mark_type").toInt(), 2);
        QCOMPARE(file.value("mark/text_mark").toString(), QStringLiteral("a:b 'c' %d"));
        QCOMPARE(file.value("mark/text_mark_font_size").toInt(), 48);
        // Compared as text to pin the stored spelling; toBool() would accept "0" as well.
        QCOMPARE(file.value("start/first").toString(), QStringLiteral("false"));

        Settings::open(QGlobal::configPath());
        QVideoConfig reread;
        QCOMPARE(reread.outputPath(), QStringLiteral("C:\\Users\\me\\视频"));
        QCOMPARE(reread.waterMark().textMark(), QStringLiteral("a:b 'c' %d"));
        // The fallback is true, so a false answer has to come from the file.
        QVERIFY(!Settings::boolValue(SettingsKey::kStart, SettingsKey::kFirst, true));
    }

    void copiesHoldTheSourceNotTheFile()
    {
        QVideoConfig source;
        source.setSound(SoundChoice(0));
        source.waterMark().setTextMark(QStringLiteral("mine"));
        Settings::close();
        {
            // The store is closed while this second QSettings edits the file, and the inner scope
            // destroys it, which writes its changes out before the store opens again.
            QSettings file(QGlobal::configPath(), QSettings::IniFormat);
            file.setValue("video/audio_type", 2);
            file.setValue("mark/text_mark", "changed on disk");
        }
        Settings::open(QGlobal::configPath());

        QVideoConfig copy(source);
        QCOMPARE(int(copy.sound()), 0);
        QCOMPARE(copy.waterMark().textMark(), QStringLiteral("mine"));
        QVideoConfig assigned;
        // Shows that a fresh config does read the 2 on disk, so the 0 after the assignment can
        // only be the source's.
        QCOMPARE(int(assigned.sound()), 2);
        assigned = source;
        QCOMPARE(int(assigned.sound()), 0);
        QCOMPARE(assigned.waterMark().textMark(), QStringLiteral("mine"));

        // Copying wrote nothing back.
        Settings::close();
        QSettings file(QGlobal::configPath(), QSettings::IniFormat);
        QCOMPARE(file.value("video/audio_type").toInt(), 2);
    }

    void garbageFallsBackPerKey()
    {
        // init() left the store open on this path; it is closed so that it holds nothing to write
        // over the raw bytes.
        Settings::close();
        QFile file(QGlobal::configPath());
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("\x01\xff garbage ]]]\n[video\naudio_type=two\nvideo_format=1\n"
                   "[mark]\ntext_mark_font_size=\n\x00\x02zz=\n");
        file.close();
        Settings::open(QGlobal::configPath());

        // The values checked belong to keys the broken file never mentions: the damage around them
        // must not cost them their defaults.
        QVideoConfig config;
        QCOMPARE(int(config.videoQuality()), 1);
        QCOMPARE(config.outputPath(), QGlobal::defaultOutputPath());
        QCOMPARE(config.waterMark().textMarkColor(), 1);
        QVERIFY(Settings::boolValue(SettingsKey::kStart, SettingsKey::kFirst, true));
    }
};

MIRELCAP_TEST_MAIN(TestSettings)
#include "tst_settings.moc"
