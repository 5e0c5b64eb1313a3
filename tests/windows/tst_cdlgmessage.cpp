/*
 * Drives the message dialog with synthetic mouse and key events and reads back its geometry, texts
 * and accepted flag. Child widgets are found by object name, so those names are part of what the
 * tests depend on. Each test builds its own dialog and waits until it is exposed before touching
 * it. None of them calls show(), so the constructor has to put the window on screen.
 */
#include "support/testenvironment.h"
#include "windows/cdlgmessage.h"

#include <QDesktopWidget>
#include <QPushButton>
#include <QTextEdit>

class TestCDlgMessage : public QObject
{
    Q_OBJECT

    static QPushButton *button(CDlgMessage &dialog, const char *name)
    {
        return dialog.findChild<QPushButton *>(QString::fromLatin1(name));
    }

private slots:
    void closingDecidesTheAcceptedFlag_data()
    {
        QTest::addColumn<int>("type");
        // Either the object name of the button to click or "escape" for the key.
        QTest::addColumn<QString>("action");
        QTest::addColumn<bool>("accepted");
        // Of all the ways to close, OK alone gives true. Type 1 has no Cancel row because that
        // button is hidden there.
        QTest::newRow("type 1, OK") << 1 << "btnOk" << true;
        QTest::newRow("type 1, title close") << 1 << "btnTopClose" << false;
        QTest::newRow("type 1, Escape") << 1 << "escape" << false;
        QTest::newRow("type 2, OK") << 2 << "btnOk" << true;
        QTest::newRow("type 2, Cancel") << 2 << "btnCancel" << false;
        QTest::newRow("type 2, title close") << 2 << "btnTopClose" << false;
        QTest::newRow("type 2, Escape") << 2 << "escape" << false;
    }
    void closingDecidesTheAcceptedFlag()
    {
        QFETCH(int, type);
        QFETCH(QString, action);
        QFETCH(bool, accepted);
        CDlgMessage dialog(nullptr, type, QStringLiteral("是否尝试修复？"));
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        // Queued before exec(), which blocks until the dialog closes; the zero timer fires inside
        // its event loop. The captured references stay valid because exec() returns within this
        // scope.
        QTimer::singleShot(0, &dialog, [&] {
            if (action == QLatin1String("escape"))
                QTest::keyClick(&dialog, Qt::Key_Escape);
            else
                QTest::mouseClick(button(dialog, action.toLatin1().constData()), Qt::LeftButton);
        });
        dialog.exec();
        QVERIFY(!dialog.isVisible());
        QCOMPARE(dialog.accepted(), accepted);
    }

    void theTypeDecidesTheButtons_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<bool>("cancelShown");
        QTest::newRow("OK only") << 1 << false;
        QTest::newRow("OK and Cancel") << 2 << true;
    }
    void theTypeDecidesTheButtons()
    {
        QFETCH(int, type);
        QFETCH(bool, cancelShown);
        CDlgMessage dialog(nullptr, type, QString());
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QVERIFY(button(dialog, "btnOk")->isVisible());
        QCOMPARE(button(dialog, "btnOk")->text(), QStringLiteral("确定"));
        // The Cancel button exists for both types and is merely hidden for type 1, which is why
        // its text can be compared in either row.
        QCOMPARE(button(dialog, "btnCancel")->isVisible(), cancelShown);
        QCOMPARE(button(dialog, "btnCancel")->text(), QStringLiteral("取消"));
    }

    void showsTheTextCentredAndFrameless()
    {
        CDlgMessage dialog(nullptr, 1, QStringLiteral("第一行\n第二行"));
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QCOMPARE(dialog.size(), QSize(340, 211));
        QVERIFY(dialog.windowFlags() & Qt::FramelessWindowHint);
        QCOMPARE(dialog.windowModality(), Qt::WindowModal);
        const QWidget *desktop = QApplication::desktop();
        // Centred on the whole desktop with integer division: at 1920 by 1080 the position is
        // (790, 434), from 1580 / 2 and 869 / 2.
        QCOMPARE(dialog.pos(), QPoint((desktop->width() - 340) / 2, (desktop->height() - 211) / 2));
        auto *text = dialog.findChild<QTextEdit *>(QStringLiteral("textEdit"));
        QVERIFY(text->isReadOnly());
        QCOMPARE(text->toPlainText(), QStringLiteral("第一行\n第二行"));
        // The line break has to start a new text block, so two lines make two blocks.
        QCOMPARE(text->document()->blockCount(), 2);
    }

    void anEmptyMessageStillOffersItsButton()
    {
        CDlgMessage dialog(nullptr, 1, QString());
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QVERIFY(dialog.findChild<QTextEdit *>(QStringLiteral("textEdit"))->toPlainText().isEmpty());
        QVERIFY(button(dialog, "btnOk")->isVisible());
    }

    void draggingMovesTheDialog()
    {
        CDlgMessage dialog(nullptr, 1, QStringLiteral("拖动"));
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        const QPoint start = dialog.pos();
        QWidget *strip = dialog.findChild<QWidget *>(QStringLiteral("widget_top"));
        // Presses on the title strip reach the dialog, which does the moving.
        QTest::mousePress(strip, Qt::LeftButton, {}, QPoint(60, 20));
        // Built by hand so that the left button counts as held during the move. Only the global
        // position carries the distance: it lies 160 - 60 = 100 right and 70 - 20 = 50 below the
        // press, the offset expected of the dialog.
        QMouseEvent move(QEvent::MouseMove, QPoint(60, 20), strip->mapToGlobal(QPoint(160, 70)),
                         Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(strip, &move);
        QTest::mouseRelease(strip, Qt::LeftButton, {}, QPoint(160, 70));
        // Retried, because the window system may apply a move with some delay.
        QTRY_COMPARE(dialog.pos(), start + QPoint(100, 50));
        // Once released, moves leave it where it is.
        QMouseEvent after(QEvent::MouseMove, QPoint(10, 10), strip->mapToGlobal(QPoint(10, 10)),
                          Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(strip, &after);
        QCOMPARE(dialog.pos(), start + QPoint(100, 50));
    }
};

MIRELCAP_TEST_MAIN(TestCDlgMessage)
#include "tst_cdlgmessage.moc"
