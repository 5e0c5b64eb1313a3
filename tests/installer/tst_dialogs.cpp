/*
 * Drives the message box, the confirm box and the two kinds of picture button as live widgets, and
 * checks results, layout, dragging and the picture shown in each state. Tests that need a modal
 * run queue their action with whenModal before the call that blocks, and the action then works the
 * dialog from inside its event loop. Tests of layout and dragging use show() instead, so that they
 * keep control and can measure the box. The button tests feed events straight to widgets that are
 * never shown, and tell the states apart by plain coloured pictures.
 */
#include "forms/tcommform.h"
#include "forms/tfrmconfirmbox.h"
#include "forms/tfrmmsgbox.h"
#include "forms/timgbtn.h"
#include "forms/ttextimagebutton.h"
#include "support/testenvironment.h"
#include "textfit.h"

#include <QLabel>
#include <QScreen>

namespace
{

// Runs action on the dialog once it runs modally.
void whenModal(const std::function<void(QWidget *)> &action)
{
    // The zero timer can fire only when an event loop runs, which is the one the blocking dialog
    // starts. So this has to be called before exec() or a Show routine; called after, it would
    // come too late to close the box.
    QTimer::singleShot(0, [action]() {
        QTRY_VERIFY(QApplication::activeModalWidget());
        // The modal widget is looked up here, not by the caller, because the Show routines create
        // their box themselves and never hand it out.
        action(QApplication::activeModalWidget());
    });
}

// A mouse event at a screen position (the widget may move meanwhile).
void sendMouse(QWidget *widget, QEvent::Type type, const QPoint &global)
{
    // buttons() tells what is still held after the event: nothing on release, the left button
    // during a press or a move.
    const Qt::MouseButtons buttons =
        type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
    // The local position is worked out afresh for each event from the fixed screen position, so it
    // stays right after an earlier move has shifted the window.
    QMouseEvent event(type, widget->mapFromGlobal(global), global, Qt::LeftButton, buttons,
                      Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

QPixmap filled(const QColor &color)
{
    // The 20x10 size is what the button's size is later compared with.
    QPixmap picture(20, 10);
    picture.fill(color);
    return picture;
}

QRgb colour(const QPixmap &picture)
{
    // One pixel is enough, as the test pictures are of a single colour.
    return picture.toImage().pixel(0, 0);
}

} // namespace

class TestDialogs : public QObject
{
    Q_OBJECT

private slots:
    // An empty control stands for the Esc key and "Return" for that key; anything else is the
    // object name of the widget to click. Result 1 means agreed and 2 means refused or closed,
    // which is not QDialog's usual 0 for a rejection.
    void resultCodes_data()
    {
        QTest::addColumn<bool>("confirm");
        QTest::addColumn<QString>("control");
        QTest::addColumn<int>("result");
        QTest::newRow("OK") << false << "btnOK" << 1;
        QTest::newRow("message close picture") << false << "imgbtnClose" << 2;
        QTest::newRow("message Esc") << false << "" << 2;
        QTest::newRow("message Return") << false << "Return" << 1;
        QTest::newRow("Yes") << true << "btnYes" << 1;
        QTest::newRow("No") << true << "btnNo" << 2;
        QTest::newRow("confirm close picture") << true << "imgbtnClose" << 2;
        QTest::newRow("confirm Esc") << true << "" << 2;
        // "否", the highlighted button, is the default: a question that
        // overwrites or removes is never answered Yes by a stray Return.
        QTest::newRow("confirm Return") << true << "Return" << 2;
    }
    void resultCodes()
    {
        QFETCH(bool, confirm);
        QFETCH(QString, control);
        QFETCH(int, result);
        // The cast gives both branches one pointer type, which the conditional operator needs.
        QScopedPointer<TCommForm> box(confirm ? static_cast<TCommForm *>(new TFrmConfirmbox("Q?"))
                                              : new TFrmMsgBox("Note"));
        whenModal([control](QWidget *dialog) {
            if (control.isEmpty())
                QTest::keyClick(dialog, Qt::Key_Escape);
            else if (control == QLatin1String("Return"))
                QTest::keyClick(dialog, Qt::Key_Return);
            else
                QTest::mouseClick(dialog->findChild<QWidget *>(control), Qt::LeftButton);
        });
        // exec() returns once the queued action has closed the box, so a control that closes
        // nothing would leave the test waiting here.
        QCOMPARE(box->exec(), result);
    }

    void longMessagesFit_data()
    {
        QTest::addColumn<QString>("text");
        // The longest texts the installer shows, with the paths of a test
        // run's home, and a path without a single place to break.
        const QString home = QDir::tempPath() + QStringLiteral("/mirelcap-tests.AbCdEf/home/"
                                                               "qt_temp-XXXXXX");
        const QString folder = home + QStringLiteral("/Documents/Tavrix录屏软件");
        QTest::newRow("folder with the user's files")
            << QStringLiteral("安装目录“%1”中已有其他文件（my notes.txt、recordings、.keep 等）。"
                              "安装不会改动它们，卸载时也会保留。是否继续安装到此目录？")
                   .arg(folder);
        QTest::newRow("disk full")
            << QStringLiteral("无法写入“%1/platforms/plugin.so”：磁盘空间不足，请选择其他目录")
                   .arg(folder);
        QTest::newRow("a file in place of the folder")
            << QStringLiteral("无法写入安装目录“%1/place/App”：“%1/place”是一个文件，不是文件夹，"
                              "请选择其他目录")
                   .arg(home);
        QTest::newRow("https address")
            << QStringLiteral("https not supported! https://example.invalid/downloads/"
                              "tvxvideorecord_win/3.4.1/Tavrix录屏软件-setup-full-package.zip");
        QTest::newRow("recorder closed")
            << QStringLiteral("录屏软件已关闭，正在进行的录像已保存为“%1/Videos/"
                              "Tavrix录屏软件20261214193012.mp4”。")
                   .arg(home);
        // A slash and 150 letters offer no word boundary, so the text fits only if the label may
        // break anywhere within its width.
        QTest::newRow("a name without breaks") << QStringLiteral("/") + QString(150, 'x');
    }
    // Every box is as tall as its message: nothing of it is cut off, and the
    // buttons stay below it, inside the box, on the screen.
    void longMessagesFit()
    {
        QFETCH(QString, text);
        for (const bool confirm : {false, true}) {
            QScopedPointer<TCommForm> box(confirm
                                              ? static_cast<TCommForm *>(new TFrmConfirmbox(text))
                                              : new TFrmMsgBox(text));
            // Shown without exec(), so the test goes on and can measure; the sizes count only once
            // the window is exposed.
            box->show();
            QVERIFY(QTest::qWaitForWindowExposed(box.data()));
            const auto *message = box->findChild<QLabel *>(QStringLiteral("lblMsg"));
            // The label must hold the full text, so shortening it with an ellipsis does not pass
            // as fitting.
            QCOMPARE(message->text(), text);
            // Comparing with an empty string, rather than testing for one, prints the measured
            // sizes when the text does not fit.
            QCOMPARE(cutOffIn(message), QString());
            const QList<TTextImageButton *> buttons = box->findChildren<TTextImageButton *>();
            // The confirm box has Yes and No, the message box OK; the close picture is not among
            // the buttons counted here.
            QCOMPARE(buttons.size(), confirm ? 2 : 1);
            for (const TTextImageButton *button : buttons) {
                // bottom() is the last row inside the label: one at y 50 with height 40 ends at
                // 89, so a button at 90 just passes. The comparison holds while label and buttons
                // share the box as parent, since both positions are relative to it.
                QVERIFY(button->y() > message->geometry().bottom());
                QVERIFY(box->rect().contains(button->geometry()));
            }
            // frameGeometry() is in screen coordinates, as the available area is; a box that grew
            // too tall for the screen fails here.
            QVERIFY(box->screen()->availableGeometry().contains(box->frameGeometry()));
        }
    }

    void showRoutines()
    {
        // Each action serves one dialog, so a new one is queued right before each call below.
        whenModal([](QWidget *dialog) {
            QCOMPARE(dialog->findChild<QLabel *>("lblMsg")->text(),
                     QStringLiteral("您确定要退出安装吗?"));
            dialog->findChild<TTextImageButton *>("btnYes")->click();
        });
        QVERIFY(ShowConfirm(QStringLiteral("您确定要退出安装吗?")));
        whenModal([](QWidget *dialog) { QTest::keyClick(dialog, Qt::Key_Escape); });
        // Esc counts as No, so the routine has to return false.
        QVERIFY(!ShowConfirm(QStringLiteral("Q")));
        whenModal([](QWidget *dialog) {
            QCOMPARE(dialog->findChild<QLabel *>("lblMsg")->text(),
                     QStringLiteral("config data is empty"));
            QCOMPARE(dialog->findChild<QLabel *>("lblCaption")->text(), QStringLiteral("提示"));
            QCOMPARE(dialog->findChild<TTextImageButton *>("btnOK")->text(),
                     QStringLiteral("确定"));
            dialog->findChild<TTextImageButton *>("btnOK")->click();
        });
        ShowMsgBox(QStringLiteral("config data is empty"));
    }

    void lookAndPlace()
    {
        TFrmConfirmbox box(QStringLiteral("Q"));
        box.show();
        QVERIFY(QTest::qWaitForWindowExposed(&box));
        // A one-letter message leaves the box at the size of its background picture; longer ones
        // may make it taller.
        QCOMPARE(box.size(), QSize(410, 192));
        QVERIFY(box.windowFlags() & Qt::FramelessWindowHint);
        // ReturnByValue picks the overload that gives a pixmap instead of a pointer to one.
        QCOMPARE(box.findChild<QLabel *>("imgMain")->pixmap(Qt::ReturnByValue).size(),
                 QSize(410, 192));
        QCOMPARE(box.findChild<QLabel *>("imgIcon")->pixmap(Qt::ReturnByValue).size(),
                 QSize(40, 40));
        QCOMPARE(box.findChild<QLabel *>("lblMsg")->font().pixelSize(), 15);
        // Centred on the screen.
        const QRect screen = box.screen()->availableGeometry();
        // Up to 2 pixels, across and down together, are allowed for the rounding of centres. The
        // check is retried because the window system may place the window a little later.
        QTRY_VERIFY((box.frameGeometry().center() - screen.center()).manhattanLength() <= 2);
    }

    // Labels and the background hand a drag on to the box, while controls that react to clicks
    // must keep the mouse to themselves.
    void dragByLabelAndPictureNotByButton_data()
    {
        QTest::addColumn<QString>("control");
        QTest::addColumn<bool>("moves");
        QTest::newRow("message label") << "lblMsg" << true;
        QTest::newRow("caption") << "lblCaption" << true;
        QTest::newRow("background picture") << "imgMain" << true;
        QTest::newRow("button") << "btnOK" << false;
        QTest::newRow("close picture") << "imgbtnClose" << false;
    }
    void dragByLabelAndPictureNotByButton()
    {
        QFETCH(QString, control);
        QFETCH(bool, moves);
        TFrmMsgBox box(QStringLiteral("Drag me"));
        box.show();
        QVERIFY(QTest::qWaitForWindowExposed(&box));
        QWidget *widget = box.findChild<QWidget *>(control);
        QVERIFY(widget);
        const QPoint start = box.pos();
        const QPoint offset(-60, 45);
        // A point just inside the control, taken once in screen coordinates so that the moving box
        // does not change the path of the drag.
        const QPoint grip = widget->mapToGlobal(QPoint(5, 5));
        sendMouse(widget, QEvent::MouseButtonPress, grip);
        // The drag goes in two steps to catch moves that are added up wrongly: the box must end 60
        // to the left and 45 down, not at the sum of both steps.
        sendMouse(widget, QEvent::MouseMove, grip + offset / 2);
        sendMouse(widget, QEvent::MouseMove, grip + offset);
        sendMouse(widget, QEvent::MouseButtonRelease, grip + offset);
        // A move may reach the window system late, so it is waited for; a box that must stay put
        // is compared at once.
        if (moves)
            QTRY_COMPARE(box.pos(), start + offset);
        else
            QCOMPARE(box.pos(), start);
    }

    void textImageButtonPictures()
    {
        TTextImageButton button;
        button.setBitmap(filled(Qt::red));
        button.setBitmapOver(filled(Qt::green));
        button.setBitmapDown(filled(Qt::blue));
        QCOMPARE(button.size(), QSize(20, 10));
        // Enter and leave are sent by hand, so the result does not hang on where the real pointer
        // is.
        QEvent enter(QEvent::Enter);
        QApplication::sendEvent(&button, &enter);
        QCOMPARE(colour(button.actualBitmap()), QColor(Qt::green).rgb());
        QTest::mousePress(&button, Qt::LeftButton);
        QCOMPARE(colour(button.actualBitmap()), QColor(Qt::blue).rgb());
        // The spy starts between press and release, so the one click it counts comes from the
        // release.
        QSignalSpy clicks(&button, &QAbstractButton::clicked);
        QTest::mouseRelease(&button, Qt::LeftButton);
        // The pointer still counts as inside after the release, so the hover picture returns, not
        // the normal one.
        QCOMPARE(colour(button.actualBitmap()), QColor(Qt::green).rgb());
        QCOMPARE(clicks.count(), 1);
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(&button, &leave);
        QCOMPARE(colour(button.actualBitmap()), QColor(Qt::red).rgb());

        // The disabled picture gets another size on purpose: the button has to take the size of
        // the picture it now shows.
        button.setBitmapDisabled(filled(Qt::gray).scaled(30, 12));
        button.setEnabled(false);
        QCOMPARE(button.size(), QSize(30, 12));
        // click() does nothing on a disabled button, so the count stays at 1.
        button.click();
        QCOMPARE(clicks.count(), 1);
    }

    void imageButtonPictures()
    {
        TImgBtn button;
        button.setPic(filled(Qt::red));
        // The "up" picture is the one shown under the pointer; setPic gives the normal one.
        button.setPicUp(filled(Qt::green));
        button.setPicDown(filled(Qt::blue));
        button.setPicDisabled(filled(Qt::gray));
        QSignalSpy clicks(&button, &TImgBtn::clicked);
        QEvent enter(QEvent::Enter);
        QApplication::sendEvent(&button, &enter);
        QCOMPARE(colour(button.shownPicture()), QColor(Qt::green).rgb());
        QTest::mousePress(&button, Qt::LeftButton);
        QCOMPARE(colour(button.shownPicture()), QColor(Qt::blue).rgb());
        QTest::mouseRelease(&button, Qt::LeftButton);
        QCOMPARE(colour(button.shownPicture()), QColor(Qt::green).rgb());
        QCOMPARE(clicks.count(), 1);
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(&button, &leave);
        QCOMPARE(colour(button.shownPicture()), QColor(Qt::red).rgb());
        button.setEnabled(false);
        QCOMPARE(colour(button.shownPicture()), QColor(Qt::gray).rgb());
        button.setEnabled(true);
        // Enabling again must bring back the normal picture, as the pointer left before the button
        // was disabled.
        QCOMPARE(colour(button.shownPicture()), QColor(Qt::red).rgb());

        // Flashing alternates the hover and pressed pictures.
        button.setFlashed(true);
        // The retries keep the event loop running, which lets the picture change meanwhile; green
        // and then blue must each turn up in turn.
        QTRY_COMPARE(colour(button.shownPicture()), QColor(Qt::green).rgb());
        QTRY_COMPARE(colour(button.shownPicture()), QColor(Qt::blue).rgb());
        button.setFlashed(false);
    }
};

MIRELCAP_TEST_MAIN(TestDialogs)
#include "tst_dialogs.moc"
