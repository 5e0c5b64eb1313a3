/*
 * Operates the watermark dialog through its named widgets, then checks the stored settings and the
 * picture files it leaves behind. An import puts the chosen picture, as water.png, in both the
 * current directory and the program's directory, while the settings are written only on
 * confirmation. The tests share the settings file, the current directory and those two copies, so
 * each starts by clearing them. Saved values are read back by closing and reopening the settings,
 * not from the dialog's own state.
 */
#include "engine/settings.h"
#include "messagedismisser.h"
#include "support/testenvironment.h"
#include "windows/watermark.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>

// The file dialog is answered by the test.
class AnsweredWatermark : public Watermark
{
public:
    using Watermark::Watermark;
    // Path the next import receives; left empty, it acts as a cancelled file dialog.
    QString answer;

protected:
    QString choosePictureFile() override { return answer; }
};

class TestWatermark : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    QString m_config;
    // Made the current directory for the whole run, because one of the two picture copies lands
    // there.
    QString m_working;
    // Lies beside the test program, outside m_dir, so the temporary directory's clean-up does not
    // cover it and the tests delete it themselves.
    QString m_programCopy;

    // Gives null when no child has both this name and this type. Callers use the result unchecked,
    // so renaming a widget in the dialog crashes these tests instead of failing a comparison.
    template <typename T> static T *child(QWidget &dialog, const char *name)
    {
        return dialog.findChild<T *>(QString::fromLatin1(name));
    }

    // A file that cannot be opened and an empty one both give an empty array, so callers compare
    // with non-empty bytes.
    static QByteArray contents(const QString &path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // Takes a name relative to m_dir, creates its folders and overwrites an existing file. A name
    // such as "working/water.png" therefore lands in the current directory, where an import puts
    // its copy. The data is flushed when the file object goes out of scope on return.
    QString writePicture(const QString &name, const QByteArray &data)
    {
        const QString path = m_dir.filePath(name);
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(data);
        return path;
    }

    // Reopening makes the values come from the file and not from what the old settings object
    // still held. It replaces the open settings object on each call.
    QWaterMark stored()
    {
        Settings::close();
        Settings::open(m_config);
        return QWaterMark(true);
    }

    static void importPicture(AnsweredWatermark &dialog, const QString &answer)
    {
        // Set before the click, since click() runs the button's handler before it returns.
        dialog.answer = answer;
        child<QPushButton>(dialog, "btn_pic")->click();
    }

    // Closed first: a settings object flushes what it holds when it goes.
    void resetConfig()
    {
        Settings::close();
        // Removing the file before the close would let the final flush create it again.
        QFile::remove(m_config);
        Settings::open(m_config);
    }

private slots:
    void initTestCase()
    {
        m_working = m_dir.filePath(QStringLiteral("working"));
        QDir().mkpath(m_working);
        QVERIFY(QDir::setCurrent(m_working));
        m_programCopy = QCoreApplication::applicationDirPath() + QStringLiteral("/water.png");
    }

    void init()
    {
        m_config = m_dir.filePath(QStringLiteral("config.ini"));
        resetConfig();
        QFile::remove(m_programCopy);
        QFile::remove(m_working + QStringLiteral("/water.png"));
        // One failure case leaves a folder under this name, which QFile::remove does not delete;
        // the line above handles the plain file.
        QDir(m_working + QStringLiteral("/water.png")).removeRecursively();
    }

    void cleanupTestCase() { QFile::remove(m_programCopy); }

    void showsTheStoredWatermark_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("checked");
        QTest::newRow("none") << 0 << "radio_none";
        QTest::newRow("picture") << 1 << "radio_pic";
        QTest::newRow("text") << 2 << "radio_text";
        // A mode outside the known ones matches no radio name, so all three buttons are expected
        // to be unchecked.
        QTest::newRow("unknown") << 7 << "";
    }
    void showsTheStoredWatermark()
    {
        QFETCH(int, mode);
        QFETCH(QString, checked);
        QWaterMark current(false);
        current.setMarkType(MarkKind(mode));
        current.setTextMark(QStringLiteral("我的水印"));
        current.setTextMarkFontSize(48);
        current.setTextMarkColor(3);
        current.setTextMarkPos(2);
        current.setImageMarkPath(QStringLiteral("logo.png"));
        current.setImageMarkPos(1);
        // Drops whatever the setters may have stored, so the check at the end sees only what the
        // dialog itself writes.
        resetConfig();

        AnsweredWatermark dialog(current, nullptr);
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QCOMPARE(dialog.size(), QSize(367, 414));
        // Each button is compared with the expected name: for mode 1, radio_pic must be checked
        // and the other two must not.
        for (const char *radio : {"radio_none", "radio_pic", "radio_text"})
            QCOMPARE(child<QRadioButton>(dialog, radio)->isChecked(),
                     checked == QLatin1String(radio));
        const auto *colours = child<QComboBox>(dialog, "cbox_fontColor");
        QCOMPARE(colours->count(), 5);
        QCOMPARE(colours->itemText(0), QStringLiteral("黑色"));
        QCOMPARE(colours->itemText(4), QStringLiteral("绿色"));
        QCOMPARE(colours->currentIndex(), 3);
        for (const char *box : {"cbox_posText", "cbox_posPic"}) {
            const auto *corners = child<QComboBox>(dialog, box);
            QStringList items;
            for (int i = 0; i < corners->count(); ++i)
                items << corners->itemText(i);
            // The stored position is the index into this list: 2 for the text selects 右下角 and 1
            // for the picture selects 左上角. Reordering the entries would change the meaning of
            // settings already saved.
            QCOMPARE(items, (QStringList{QStringLiteral("右上角"), QStringLiteral("左上角"),
                                         QStringLiteral("右下角"), QStringLiteral("左下角")}));
        }
        QCOMPARE(child<QComboBox>(dialog, "cbox_posText")->currentIndex(), 2);
        QCOMPARE(child<QComboBox>(dialog, "cbox_posPic")->currentIndex(), 1);
        QCOMPARE(child<QLineEdit>(dialog, "edit_text")->text(), QStringLiteral("我的水印"));
        QCOMPARE(child<QLineEdit>(dialog, "edit_fontSize")->text(), QStringLiteral("48"));
        QCOMPARE(child<QLineEdit>(dialog, "edit_pic")->text(), QStringLiteral("logo.png"));
        QVERIFY(child<QLineEdit>(dialog, "edit_pic")->isReadOnly());
        // Showing it wrote nothing.
        QVERIFY(!QFile::exists(m_config));
    }

    void typingChoosesTheTextMode()
    {
        QWaterMark current(false);
        AnsweredWatermark dialog(current, nullptr);
        auto *text = child<QLineEdit>(dialog, "edit_text");
        QTest::keyClicks(text, QStringLiteral("ab"));
        QVERIFY(child<QRadioButton>(dialog, "radio_text")->isChecked());
        // Emptying the field falls back to no watermark, and typing again must bring the text mode
        // back.
        text->clear();
        QVERIFY(child<QRadioButton>(dialog, "radio_none")->isChecked());
        QTest::keyClicks(text, QStringLiteral("c"));
        QVERIFY(child<QRadioButton>(dialog, "radio_text")->isChecked());
    }

    void confirmWritesAllSevenKeys()
    {
        QWaterMark current(false);
        AnsweredWatermark dialog(current, nullptr);
        // No radio button is touched here, so the mode 2 expected below comes from the text change
        // alone. The space, colon, percent sign and Chinese characters must survive the INI file's
        // escaping.
        child<QLineEdit>(dialog, "edit_text")->setText(QStringLiteral("Tavrix 水印: 100%"));
        // Not a whole number, so it is stored as 0; the leading 12 is not salvaged.
        child<QLineEdit>(dialog, "edit_fontSize")->setText(QStringLiteral("12a"));
        child<QComboBox>(dialog, "cbox_fontColor")->setCurrentIndex(4);
        child<QComboBox>(dialog, "cbox_posText")->setCurrentIndex(3);
        child<QComboBox>(dialog, "cbox_posPic")->setCurrentIndex(2);
        child<QPushButton>(dialog, "btn_ok")->click();
        QVERIFY(!dialog.isVisible());

        QSettings file(m_config, QSettings::IniFormat);
        file.beginGroup(QStringLiteral("mark"));
        // Counting the keys in the group catches one that was never written, which reading through
        // QWaterMark could hide behind a default.
        QCOMPARE(file.childKeys().size(), 7);
        const QWaterMark written = stored();
        QCOMPARE(int(written.markType()), 2);
        QCOMPARE(written.textMark(), QStringLiteral("Tavrix 水印: 100%"));
        QCOMPARE(written.textMarkFontSize(), 0);
        QCOMPARE(written.textMarkColor(), 4);
        QCOMPARE(written.textMarkPos(), 3);
        QCOMPARE(written.imageMarkPath(), QString());
        QCOMPARE(written.imageMarkPos(), 2);
        // After confirmation the dialog also hands out the new values to its caller.
        QCOMPARE(dialog.waterMark().textMarkColor(), 4);
    }

    void checkingThePictureModeByHandKeepsThePictureName()
    {
        QWaterMark current(false);
        current.setImageMarkPath(QStringLiteral("old.png"));
        resetConfig();
        AnsweredWatermark dialog(current, nullptr);
        // Selects the mode without going through the import button, so no picture is chosen and
        // the old name has to be kept.
        child<QRadioButton>(dialog, "radio_pic")->setChecked(true);
        child<QPushButton>(dialog, "btn_ok")->click();
        QCOMPARE(int(stored().markType()), 1);
        QCOMPARE(stored().imageMarkPath(), QStringLiteral("old.png"));
    }

    void cancelAndCloseWriteNothing_data()
    {
        QTest::addColumn<QString>("button");
        QTest::newRow("cancel") << "btn_cancel";
        QTest::newRow("close") << "btn_close";
    }
    void cancelAndCloseWriteNothing()
    {
        QFETCH(QString, button);
        QWaterMark current(false);
        AnsweredWatermark dialog(current, nullptr);
        child<QLineEdit>(dialog, "edit_text")->setText(QStringLiteral("changed"));
        child<QPushButton>(dialog, button.toLatin1().constData())->click();
        QVERIFY(!dialog.isVisible());
        QVERIFY(!QFile::exists(m_config));
        // The edited text stays in the widget only; the caller still gets the watermark the dialog
        // was opened with.
        QCOMPARE(dialog.waterMark().textMark(), QString());
    }

    void importCopiesThePictureTwice()
    {
        const QString picture = writePicture(QStringLiteral("pics/logo.png"), "PNG logo");
        QWaterMark current(false);
        AnsweredWatermark dialog(current, nullptr);
        // Has to exist before the import, so that it is in place for any message raised during the
        // click.
        MessageDismisser messages;
        importPicture(dialog, picture);
        QCOMPARE(messages.texts, QStringList());
        // The field shows the picture's own name, although both copies are called water.png.
        QCOMPARE(child<QLineEdit>(dialog, "edit_pic")->text(), QStringLiteral("logo.png"));
        QVERIFY(child<QRadioButton>(dialog, "radio_pic")->isChecked());
        QCOMPARE(contents(m_programCopy), QByteArray("PNG logo"));
        QCOMPARE(contents(m_working + QStringLiteral("/water.png")), QByteArray("PNG logo"));
        // Cancelled afterwards: the settings stay, the copies are made.
        child<QPushButton>(dialog, "btn_cancel")->click();
        QVERIFY(!QFile::exists(m_config));
        QCOMPARE(contents(m_working + QStringLiteral("/water.png")), QByteArray("PNG logo"));
    }

    void oneFolderForBothCopies()
    {
        const QString picture = writePicture(QStringLiteral("pics/logo.png"), "PNG logo");
        // Makes the two destinations the same file, so the second copy must cope with the first
        // already being there.
        QVERIFY(QDir::setCurrent(QCoreApplication::applicationDirPath()));
        QWaterMark current(false);
        AnsweredWatermark dialog(current, nullptr);
        MessageDismisser messages;
        importPicture(dialog, picture);
        // Restored before the remaining checks: a failed check returns from the function at once,
        // and later tests rely on this directory.
        QVERIFY(QDir::setCurrent(m_working));
        QCOMPARE(messages.texts, QStringList());
        QCOMPARE(contents(m_programCopy), QByteArray("PNG logo"));
        QVERIFY(child<QRadioButton>(dialog, "radio_pic")->isChecked());
    }

    void importReplacesAnEarlierPicture()
    {
        // Resolves to the working copy's path, so the import finds a file already in its way.
        writePicture(QStringLiteral("working/water.png"), "old");
        const QString picture = writePicture(QStringLiteral("pics/new.png"), "new");
        QWaterMark current(false);
        AnsweredWatermark dialog(current, nullptr);
        MessageDismisser messages;
        importPicture(dialog, picture);
        QCOMPARE(contents(m_working + QStringLiteral("/water.png")), QByteArray("new"));
        child<QPushButton>(dialog, "btn_ok")->click();
        QCOMPARE(stored().imageMarkPath(), QStringLiteral("new.png"));
        QCOMPARE(int(stored().markType()), 1);
    }

    void choosingACopyItselfKeepsThePicture_data()
    {
        QTest::addColumn<bool>("working");
        QTest::newRow("working copy") << true;
        QTest::newRow("program copy") << false;
    }
    void choosingACopyItselfKeepsThePicture()
    {
        QFETCH(bool, working);
        const QString workingCopy = m_working + QStringLiteral("/water.png");
        writePicture(QStringLiteral("working/water.png"), "the picture");
        // QFile::copy refuses to overwrite, so this depends on init() having removed the program
        // copy.
        QVERIFY(QFile::copy(workingCopy, m_programCopy));
        QWaterMark current(false);
        AnsweredWatermark dialog(current, nullptr);
        MessageDismisser messages;
        // The source is also one of the destinations. Deleting that destination before copying
        // would destroy the picture, so both files are checked for their old contents.
        importPicture(dialog, working ? workingCopy : m_programCopy);
        QCOMPARE(messages.texts, QStringList());
        QCOMPARE(contents(workingCopy), QByteArray("the picture"));
        QCOMPARE(contents(m_programCopy), QByteArray("the picture"));
        QVERIFY(child<QRadioButton>(dialog, "radio_pic")->isChecked());
        QCOMPARE(child<QLineEdit>(dialog, "edit_pic")->text(), QStringLiteral("water.png"));
    }

    void importFailuresAreReported_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("checked");
        // An empty answer is reported like a missing file but with its own code, 80 instead of 81.
        QTest::newRow("cancelled") << ""
                                   << "图片文件不存在！\n错误代码：80"
                                   << "radio_text";
        QTest::newRow("missing") << "pics/gone.png"
                                 << "图片文件不存在！\n错误代码：81"
                                 << "radio_text";
        // A folder where the working copy should go cannot be removed.
        QTest::newRow("working copy stuck") << "pics/logo.png"
                                            << "图片文件操作失败！\n错误代码：82\n"
                                            << "radio_none";
        // A folder picked as the picture cannot be copied.
        QTest::newRow("copy fails") << "pics/folder.png"
                                    << "图片文件打开失败！\n错误代码：83\n"
                                    << "radio_none";
    }
    void importFailuresAreReported()
    {
        QFETCH(QString, answer);
        QFETCH(QString, message);
        QFETCH(QString, checked);
        writePicture(QStringLiteral("pics/logo.png"), "PNG logo");
        QDir().mkpath(m_dir.filePath(QStringLiteral("pics/folder.png")));
        // Comparing with a QByteArray compares the characters; two plain char pointers would
        // compare addresses.
        if (QTest::currentDataTag() == QByteArray("working copy stuck"))
            QDir().mkpath(m_working + QStringLiteral("/water.png/inside"));
        QWaterMark current(false);
        // Starts in text mode so the outcomes differ visibly: codes 80 and 81 leave radio_text
        // checked, while 82 and 83 end on radio_none.
        current.setMarkType(MarkKind(2));
        current.setImageMarkPath(QStringLiteral("before.png"));
        AnsweredWatermark dialog(current, nullptr);
        MessageDismisser messages;
        // An empty answer is passed on as it is, because joining it to m_dir would name the
        // directory itself and test a different case.
        importPicture(dialog, answer.isEmpty() ? answer : m_dir.filePath(answer));
        QCOMPARE(messages.texts, QStringList{message});
        QVERIFY(child<QRadioButton>(dialog, checked.toLatin1().constData())->isChecked());
        // A failed import leaves the earlier picture name in the field, whichever step failed.
        QCOMPARE(child<QLineEdit>(dialog, "edit_pic")->text(), QStringLiteral("before.png"));
        QVERIFY(dialog.isVisible());
    }

    void draggingMovesTheDialog()
    {
        QWaterMark current(false);
        AnsweredWatermark dialog(current, nullptr);
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        // Read once the window is exposed, since a window manager may still place it before then.
        const QPoint start = dialog.pos();
        QWidget *title = child<QWidget>(dialog, "frame_title2");
        QTest::mousePress(title, Qt::LeftButton, {}, QPoint(100, 20));
        // Built by hand so that the left button counts as held and the global position is
        // explicit. From the press at (100, 20) to (130, 60) the pointer travels 30 right and 40
        // down, which is the offset expected of the dialog.
        QMouseEvent move(QEvent::MouseMove, QPoint(100, 20), title->mapToGlobal(QPoint(130, 60)),
                         Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(title, &move);
        QTest::mouseRelease(title, Qt::LeftButton, {}, QPoint(130, 60));
        // Polled, because the window system may apply the move late.
        QTRY_COMPARE(dialog.pos(), start + QPoint(30, 40));
    }
};

MIRELCAP_TEST_MAIN(TestWatermark)
#include "tst_watermark.moc"
