/*
 * Checks global hotkeys from the translation of key texts up to real key presses grabbed from the
 * X server. The table tests compare virtual keys, modifier flags and ids. The press tests send
 * keys with xdotool and count activated signals through spies. Most of these also hold a marker
 * shortcut on F12: settle() presses it last, and its arrival proves that no earlier press is still
 * on its way, which is what makes "did not fire" checkable. An xterm started once for the whole
 * run holds the focus, so the keys have to arrive through the grab.
 */
#include "support/processes.h"
#include "support/testenvironment.h"
#include "windows/myglobalshortcut.h"

#include <QScopeGuard>
#include <QX11Info>
#include <memory>
#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>

// Real presses through xdotool on the test display, while another program's
// window (an xterm) has the focus.
class TestMyGlobalShortCut : public QObject
{
    Q_OBJECT

    QProcess m_xterm;

    static QString xdotool(const QStringList &arguments)
    {
        return toolOutput(QStringLiteral("xdotool"), arguments);
    }

    // Presses and releases one key or a combination such as "ctrl+F6", in xdotool's own spelling.
    static void press(const QString &key) { xdotool({QStringLiteral("key"), key}); }

    // Presses land in the event queue in order: once a later marker key has
    // arrived, every earlier press has been seen.
    static void settle(QSignalSpy &markerSpy)
    {
        // Counted from the current value, so it can be used repeatedly with one spy. The caller
        // must keep the F12 shortcut alive. A timeout returns from this helper only, with the test
        // already marked as failed.
        const int before = markerSpy.count();
        press(QStringLiteral("F12"));
        QTRY_COMPARE_WITH_TIMEOUT(markerSpy.count(), before + 1, 10000);
    }

private slots:
    void initTestCase()
    {
        // A skip here leaves out all tests of the class, as none of the press tests could work on
        // another platform.
        if (!QX11Info::isPlatformX11())
            QSKIP("needs the X server");
        if (QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty() ||
            QStandardPaths::findExecutable(QStringLiteral("xterm")).isEmpty())
            QSKIP("needs xdotool and xterm");
        // xterm's own errors show up in the test output, which helps when its window never
        // appears.
        m_xterm.setProcessChannelMode(QProcess::ForwardedChannels);
        m_xterm.start(QStringLiteral("xterm"),
                      {QStringLiteral("-title"), QStringLiteral("focus holder")});
        QVERIFY(m_xterm.waitForStarted(10000));
        // --sync waits until the window is mapped.
        const QString window =
            xdotoolSearch({QStringLiteral("--sync"), QStringLiteral("--onlyvisible"),
                           QStringLiteral("--name"), QStringLiteral("^focus holder$")});
        // The search prints one window id per line and several may match; the activation below
        // takes the first.
        QVERIFY2(!window.isEmpty(), "the xterm window did not show");
        // Windows of other tests may take the focus later; the grab must not care.
        xdotool({QStringLiteral("windowactivate"), QStringLiteral("--sync"),
                 window.section(QLatin1Char('\n'), 0, 0)});
    }

    void cleanupTestCase()
    {
        m_xterm.terminate();
        // Asked politely first and killed after 5 s, so that no xterm stays on the display.
        if (!m_xterm.waitForFinished(5000))
            m_xterm.kill();
    }

    // The id is the virtual key XORed with the flags, not their sum. Ids are not unique: Ctrl+F6
    // and a plain F8 both give 0x77.
    void translatesKeysAsDesigned_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<unsigned>("virtualKey");
        QTest::addColumn<unsigned>("flags");
        QTest::addColumn<unsigned>("id");
        QTest::newRow("F6") << "F6" << 0x75u << 0u << 0x75u;
        // 0x75 XOR 2 = 0x77.
        QTest::newRow("Ctrl+F6") << "Ctrl+F6" << 0x75u << 2u << 0x77u;
        QTest::newRow("F8") << "F8" << 0x77u << 0u << 0x77u;
        QTest::newRow("F1") << "F1" << 0x70u << 0u << 112u;
        QTest::newRow("F12") << "F12" << 0x7Bu << 0u << 123u;
        QTest::newRow("F24") << "F24" << 0x87u << 0u << 0x87u;
        // Shift and Alt together are 5, and 0x41 XOR 5 = 0x44; adding would give 0x46.
        QTest::newRow("Shift+Alt+A") << "Shift+Alt+A" << 0x41u << 5u << 0x44u;
        QTest::newRow("Meta+9") << "Meta+9" << 0x39u << 8u << 0x31u;
        QTest::newRow("Space") << "Space" << 0x20u << 0u << 0x20u;
        QTest::newRow("Print") << "Print" << 0x2Au << 0u << 0x2Au;
        QTest::newRow("Ins") << "Ins" << 0x2Du << 0u << 0x2Du;
        QTest::newRow("PgDown") << "PgDown" << 0x22u << 0u << 0x22u;
        // A text that names no key gives 0 throughout, the same as an empty one.
        QTest::newRow("not a key") << "bogus" << 0u << 0u << 0u;
        QTest::newRow("empty") << "" << 0u << 0u << 0u;
    }
    void translatesKeysAsDesigned()
    {
        QFETCH(QString, key);
        QFETCH(unsigned, virtualKey);
        QFETCH(unsigned, flags);
        QFETCH(unsigned, id);
        const QKeySequence sequence(key, QKeySequence::NativeText);
        // Indexing an empty sequence is not allowed, hence the 0. Otherwise the first entry holds
        // the key and its modifier bits in a single int, which the two masks below separate.
        const int first = sequence.isEmpty() ? 0 : sequence[0];
        QCOMPARE(MyGlobalShortCut::toVirtualKey(first & ~Qt::KeyboardModifierMask), virtualKey);
        QCOMPARE(MyGlobalShortCut::toHotKeyModifiers(first & Qt::KeyboardModifierMask), flags);
        // The same text goes through the constructor, so its own parsing has to lead to the same
        // key and flags.
        MyGlobalShortCut shortcut(key);
        QCOMPARE(shortcut.hotkeyId(), id);
    }

    // Given as Qt key codes instead of texts, so that only the table is tested and no key is
    // grabbed. Keys outside the table must give 0: F25 is the one just after F24, which is still
    // translated.
    void virtualKeyTable_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<unsigned>("virtualKey");
        QTest::newRow("Asterisk") << int(Qt::Key_Asterisk) << 0x6Au;
        QTest::newRow("Plus") << int(Qt::Key_Plus) << 0x6Bu;
        QTest::newRow("Comma") << int(Qt::Key_Comma) << 0x6Cu;
        QTest::newRow("Minus") << int(Qt::Key_Minus) << 0x6Du;
        QTest::newRow("Slash") << int(Qt::Key_Slash) << 0x6Fu;
        QTest::newRow("0") << int(Qt::Key_0) << 0x30u;
        QTest::newRow("Z") << int(Qt::Key_Z) << 0x5Au;
        QTest::newRow("Escape") << int(Qt::Key_Escape) << 0x1Bu;
        QTest::newRow("Backtab") << int(Qt::Key_Backtab) << 0x09u;
        QTest::newRow("Backspace") << int(Qt::Key_Backspace) << 0x08u;
        QTest::newRow("Enter") << int(Qt::Key_Enter) << 0x0Du;
        QTest::newRow("Delete") << int(Qt::Key_Delete) << 0x2Eu;
        QTest::newRow("Pause") << int(Qt::Key_Pause) << 0x13u;
        QTest::newRow("Clear") << int(Qt::Key_Clear) << 0x0Cu;
        QTest::newRow("Home") << int(Qt::Key_Home) << 0x24u;
        QTest::newRow("End") << int(Qt::Key_End) << 0x23u;
        QTest::newRow("Left") << int(Qt::Key_Left) << 0x25u;
        QTest::newRow("Down") << int(Qt::Key_Down) << 0x28u;
        QTest::newRow("PageUp") << int(Qt::Key_PageUp) << 0x21u;
        QTest::newRow("Period (not listed)") << int(Qt::Key_Period) << 0u;
        QTest::newRow("F25 (not listed)") << int(Qt::Key_F25) << 0u;
    }
    void virtualKeyTable()
    {
        QFETCH(int, key);
        QFETCH(unsigned, virtualKey);
        QCOMPARE(MyGlobalShortCut::toVirtualKey(key), virtualKey);
    }

    void firesOncePerPressWhateverTheLocks_data()
    {
        QTest::addColumn<QString>("lock");
        QTest::newRow("no lock") << QString();
        QTest::newRow("NumLock") << "Num_Lock";
        QTest::newRow("CapsLock") << "Caps_Lock";
    }
    // X matches a grab against the exact modifier state, and Num Lock and Caps Lock are part of
    // that state. A grab for the bare key alone would therefore miss F6 while a lock is on.
    void firesOncePerPressWhateverTheLocks()
    {
        QFETCH(QString, lock);
        MyGlobalShortCut marker(QStringLiteral("F12"));
        QSignalSpy markerSpy(&marker, &MyGlobalShortCut::activated);
        MyGlobalShortCut shortcut(QStringLiteral("F6"));
        QSignalSpy activated(&shortcut, &MyGlobalShortCut::activated);
        if (!lock.isEmpty())
            press(lock);
        // Toggled back even when a check fails, or the later tests would run locked.
        const auto unlock = qScopeGuard([&lock] {
            // Pressing a lock key a second time switches it off again. The guard runs when the
            // function is left, also by the early return of a failed check.
            if (!lock.isEmpty())
                press(lock);
        });
        press(QStringLiteral("F6"));
        QTRY_COMPARE_WITH_TIMEOUT(activated.count(), 1, 10000);
        press(QStringLiteral("F6"));
        QTRY_COMPARE_WITH_TIMEOUT(activated.count(), 2, 10000);
        // The count may reach 2 and still go on to 3, for example if a press were reported twice.
        // Only after the marker is 2 known to be final.
        settle(markerSpy);
        QCOMPARE(activated.count(), 2);
    }

    // Held down, a key repeats its press; pausing and continuing many times a
    // second is never what the user meant.
    void aHeldKeyFiresOnce()
    {
        MyGlobalShortCut marker(QStringLiteral("F12"));
        QSignalSpy markerSpy(&marker, &MyGlobalShortCut::activated);
        MyGlobalShortCut shortcut(QStringLiteral("F8"));
        QSignalSpy activated(&shortcut, &MyGlobalShortCut::activated);
        // One xdotool run sends three presses without a release between them, which is how a held
        // key looks, and a single release at the end.
        xdotool({QStringLiteral("keydown"), QStringLiteral("F8"), QStringLiteral("keydown"),
                 QStringLiteral("F8"), QStringLiteral("keydown"), QStringLiteral("F8"),
                 QStringLiteral("keyup"), QStringLiteral("F8")});
        settle(markerSpy);
        QCOMPARE(activated.count(), 1);
        // After the release a new press counts again, so the suppression must end with the key
        // going up.
        press(QStringLiteral("F8"));
        QTRY_COMPARE_WITH_TIMEOUT(activated.count(), 2, 10000);
    }

    void modifiersMustMatch()
    {
        MyGlobalShortCut marker(QStringLiteral("F12"));
        QSignalSpy markerSpy(&marker, &MyGlobalShortCut::activated);
        MyGlobalShortCut plain(QStringLiteral("F6"));
        MyGlobalShortCut withControl(QStringLiteral("Ctrl+F6"));
        QSignalSpy plainSpy(&plain, &MyGlobalShortCut::activated);
        QSignalSpy controlSpy(&withControl, &MyGlobalShortCut::activated);
        // Both shortcuts sit on F6 and differ only in Ctrl. The one with Ctrl has to fire, and
        // after settling the plain one must still stand at 0.
        press(QStringLiteral("ctrl+F6"));
        QTRY_COMPARE_WITH_TIMEOUT(controlSpy.count(), 1, 10000);
        settle(markerSpy);
        QCOMPARE(plainSpy.count(), 0);
    }

    void anotherKeyIsIgnored()
    {
        MyGlobalShortCut marker(QStringLiteral("F12"));
        QSignalSpy markerSpy(&marker, &MyGlobalShortCut::activated);
        MyGlobalShortCut shortcut(QStringLiteral("F6"));
        QSignalSpy activated(&shortcut, &MyGlobalShortCut::activated);
        // Neither key is grabbed, so both go to the focused window and not to this process.
        press(QStringLiteral("F7"));
        press(QStringLiteral("a"));
        settle(markerSpy);
        QCOMPARE(activated.count(), 0);
    }

    void aSecondShortcutForTheSameKeyNeverFires()
    {
        MyGlobalShortCut marker(QStringLiteral("F12"));
        QSignalSpy markerSpy(&marker, &MyGlobalShortCut::activated);
        MyGlobalShortCut first(QStringLiteral("F6"));
        QSignalSpy firstSpy(&first, &MyGlobalShortCut::activated);
        // On the heap, so that it can be destroyed halfway through while the first one lives on.
        auto second = std::make_unique<MyGlobalShortCut>(QStringLiteral("F6"));
        QSignalSpy secondSpy(second.get(), &MyGlobalShortCut::activated);
        // The first shortcut already has F6, so the second is refused although both belong to the
        // same process.
        QVERIFY(!second->registerGlobalKey());
        press(QStringLiteral("F6"));
        QTRY_COMPARE_WITH_TIMEOUT(firstSpy.count(), 1, 10000);
        settle(markerSpy);
        QCOMPARE(secondSpy.count(), 0);
        // The refused one must not take the key away from the first either.
        second.reset();
        // If the refused shortcut had released the grab as it was destroyed, this press would no
        // longer reach the first one.
        press(QStringLiteral("F6"));
        QTRY_COMPARE_WITH_TIMEOUT(firstSpy.count(), 2, 10000);
    }

    void destroyingAShortcutFreesItsKey()
    {
        auto old = std::make_unique<MyGlobalShortCut>(QStringLiteral("F6"));
        QVERIFY(old->registerGlobalKey());
        // The key has to be free as soon as the destructor is done: the replacement asks for it
        // straight away, without a retry.
        old.reset();
        MyGlobalShortCut replacement(QStringLiteral("F6"));
        QVERIFY(replacement.registerGlobalKey());
        QSignalSpy activated(&replacement, &MyGlobalShortCut::activated);
        press(QStringLiteral("F6"));
        QTRY_COMPARE_WITH_TIMEOUT(activated.count(), 1, 10000);
    }

    void aKeyHeldByAnotherProgramFails()
    {
        // A second connection to the server is another client.
        xcb_connection_t *other = xcb_connect(nullptr, nullptr);
        QVERIFY(!xcb_connection_has_error(other));
        // The iterator starts at the first screen; its root window is where the grab is placed.
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(other)).data->root;
        xcb_key_symbols_t *symbols = xcb_key_symbols_alloc(other);
        // Gives a list that ends with XCB_NO_SYMBOL and belongs to the caller, hence the check of
        // the first entry and the free() below.
        xcb_keycode_t *codes = xcb_key_symbols_get_keycode(symbols, 0xffc6 /* F9 */);
        QVERIFY(codes && codes[0] != XCB_NO_SYMBOL);
        // The checked form waits for the server's answer, so the grab is in force before the
        // shortcut asks for F9. It covers F9 without modifiers only, and that single conflict has
        // to be enough for a refusal.
        xcb_generic_error_t *error = xcb_request_check(
            other, xcb_grab_key_checked(other, 1, root, 0, codes[0], XCB_GRAB_MODE_ASYNC,
                                        XCB_GRAB_MODE_ASYNC));
        QVERIFY(!error);
        free(codes);
        xcb_key_symbols_free(symbols);

        MyGlobalShortCut shortcut(QStringLiteral("F9"));
        QVERIFY(!shortcut.registerGlobalKey());
        xcb_disconnect(other);
        // Closing the connection gives up its grabs, but the server gets to it in its own time, so
        // the call is retried. The macro evaluates the call again after a success, so asking for a
        // key already held has to succeed too.
        QTRY_VERIFY_WITH_TIMEOUT(shortcut.registerGlobalKey(), 10000);
    }
};

MIRELCAP_TEST_MAIN(TestMyGlobalShortCut)
#include "tst_myglobalshortcut.moc"
