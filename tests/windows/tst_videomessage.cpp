#include "support/fakeprogram.h"
#include "support/testenvironment.h"
#include "windows/videomessage.h"

#include <QLabel>
#include <QPushButton>
#include <QUrl>

class TestVideoMessage : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // Must stay below m_dir: members are initialised in declaration order and this path is built
    // from it.
    FakeProgram m_xdgOpen{m_dir.filePath(QStringLiteral("bin")), QStringLiteral("xdg-open")};
    QString m_video;

    QStringList started() const { return m_xdgOpen.started(); }

private slots:
    void initTestCase()
    {
        // No session bus here: the file browser is reached through xdg-open.
        qunsetenv("DBUS_SESSION_BUS_ADDRESS");
        QVERIFY(m_xdgOpen.isReady());

        // The spaces here and in the file name, plus the Chinese characters, show that a path
        // arrives as one undamaged argument.
        const QString folder = m_dir.filePath(QStringLiteral("video dir"));
        QDir().mkpath(folder);
        m_video = folder + QStringLiteral("/Tavrix录屏 a b.mp4");
        QFile video(m_video);
        QVERIFY(video.open(QIODevice::WriteOnly));
    }

    void init() { m_xdgOpen.clear(); }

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
        // QLabel guesses rich text by default and text() returns the source either way, so only
        // the format proves the tag is not rendered.
        QCOMPARE(name->textFormat(), Qt::PlainText);
    }

    void clickingTheFileNameShowsItsFolder()
    {
        VideoMessage notice(m_video);
        QVERIFY(QTest::qWaitForWindowExposed(&notice));
        QTest::mouseClick(notice.findChild<QLabel *>(QStringLiteral("text_filename")),
                          Qt::LeftButton);
        // The launch is a separate process, hence the polling. The comparison also demands exactly
        // one start, with the folder and not the file.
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
        // Accepts a plain path as well as a file URL, since both turn into the same local file.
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
        // The button emits the signal once and leaves the notice open; closing it is up to whoever
        // listens.
        QVERIFY(notice.isVisible());
    }
};

MIRELCAP_TEST_MAIN(TestVideoMessage)
#include "tst_videomessage.moc"
