#include "support/testenvironment.h"
#include "windows/videomessage.h"

#include <QLabel>
#include <QPushButton>
#include <QUrl>

// A stand-in xdg-open on PATH records what the notice would have started.
class TestVideoMessage : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    QString m_record;
    QString m_video;

    QStringList started() const
    {
        QFile record(m_record);
        if (!record.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(record.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }

private slots:
    void initTestCase()
    {
        // No session bus here: the file browser is reached through xdg-open.
        qunsetenv("DBUS_SESSION_BUS_ADDRESS");
        const QString bin = m_dir.filePath(QStringLiteral("bin"));
        QDir().mkpath(bin);
        QFile script(bin + QStringLiteral("/xdg-open"));
        QVERIFY(script.open(QIODevice::WriteOnly));
        script.write("#!/bin/sh\nprintf '%s\\n' \"$@\" >> \"$XDG_OPEN_RECORD\"\n");
        script.close();
        script.setPermissions(script.permissions() | QFile::ExeOwner);
        m_record = m_dir.filePath(QStringLiteral("started.txt"));
        qputenv("XDG_OPEN_RECORD", QFile::encodeName(m_record));
        qputenv("PATH", QFile::encodeName(bin) + ':' + qgetenv("PATH"));

        const QString folder = m_dir.filePath(QStringLiteral("video dir"));
        QDir().mkpath(folder);
        m_video = folder + QStringLiteral("/Tavrix录屏 a b.mp4");
        QFile video(m_video);
        QVERIFY(video.open(QIODevice::WriteOnly));
    }

    void init() { QFile::remove(m_record); }

    void showsTheFileNameInAGreenStrip()
    {
        VideoMessage notice(m_video);
        QVERIFY(QTest::qWaitForWindowExposed(&notice));
        QCOMPARE(notice.findChild<QLabel *>(QStringLiteral("label"))->text(),
                 QStringLiteral("已保存"));
        QCOMPARE(notice.findChild<QLabel *>(QStringLiteral("text_filename"))->text(),
                 QStringLiteral("Tavrix录屏 a b.mp4"));
        QCOMPARE(notice.size(), QSize(367, 36));
        QVERIFY(notice.windowFlags() & Qt::FramelessWindowHint);
        QVERIFY(notice.testAttribute(Qt::WA_AlwaysShowToolTips));
        QVERIFY(!notice.parent());
    }

    void aFileNameThatLooksLikeMarkupShowsAsWritten()
    {
        VideoMessage notice(m_dir.filePath(QStringLiteral("<b>bold.mp4")));
        auto *name = notice.findChild<QLabel *>(QStringLiteral("text_filename"));
        QCOMPARE(name->text(), QStringLiteral("<b>bold.mp4"));
        QCOMPARE(name->textFormat(), Qt::PlainText);
    }

    void clickingTheFileNameShowsItsFolder()
    {
        VideoMessage notice(m_video);
        QVERIFY(QTest::qWaitForWindowExposed(&notice));
        QTest::mouseClick(notice.findChild<QLabel *>(QStringLiteral("text_filename")),
                          Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(started(),
                                  QStringList{m_dir.filePath(QStringLiteral("video dir"))}, 10000);
    }

    void theOpenButtonOpensTheVideo()
    {
        VideoMessage notice(m_video);
        QVERIFY(QTest::qWaitForWindowExposed(&notice));
        QTest::mouseClick(notice.findChild<QPushButton *>(QStringLiteral("btn_open")),
                          Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!started().isEmpty(), 10000);
        const QString opened = started().constFirst();
        QCOMPARE(QUrl::fromUserInput(opened).toLocalFile(), m_video);
    }

    void theCloseButtonOnlyAsksTheOwner()
    {
        VideoMessage notice(m_video);
        QVERIFY(QTest::qWaitForWindowExposed(&notice));
        QSignalSpy closing(&notice, &VideoMessage::sig_closeVMsg);
        QTest::mouseClick(notice.findChild<QPushButton *>(QStringLiteral("btn_close")),
                          Qt::LeftButton);
        QCOMPARE(closing.count(), 1);
        QVERIFY(notice.isVisible());
    }
};

MIRELCAP_TEST_MAIN(TestVideoMessage)
#include "tst_videomessage.moc"
