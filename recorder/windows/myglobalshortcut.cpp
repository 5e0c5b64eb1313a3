/*
 * Turns a key text into a system-wide hotkey that emits a signal when pressed. The constructor
 * parses the text, installs a native event filter on the application and then takes the key
 * through a GlobalKeyGrab; the destructor undoes the two in reverse order. When the filter sees a
 * native event, it asks the owner's grab whether this is a press of the key and, if so, emits
 * activated(). The application object must exist for the shortcut's whole life, since construction
 * and destruction both call it.
 */
#include "windows/myglobalshortcut.h"

#include "platform/globalkeygrab.h"

#include <QCoreApplication>

namespace
{

constexpr int kAllModifiers =
    Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier;

constexpr unsigned kModAlt = 0x1;
constexpr unsigned kModControl = 0x2;
constexpr unsigned kModShift = 0x4;
constexpr unsigned kModWin = 0x8;

} // namespace

bool MyWinEventFilter::nativeEventFilter(const QByteArray &eventType, void *message, long *)
{
    // The grab is null before registerGlobalKey() and after unregisterGlobalKey(), while the
    // filter is still installed, so the pointer is tested first.
    if (!m_owner->grab || !m_owner->grab->isPress(eventType, message))
        return false;
    if (m_owner->hotkeyTable.value(m_owner->hotkeyPair()) == nullptr)
        return false;
    emit m_owner->activated();
    // True ends the event here, so Qt does not handle the press any further.
    return true;
}

MyGlobalShortCut::MyGlobalShortCut(QString key)
    : QObject(nullptr), filter(std::make_unique<MyWinEventFilter>(this)),
      keySequence(key, QKeySequence::NativeText)
{
    QCoreApplication::instance()->installNativeEventFilter(filter.get());
    registerGlobalKey();
}

MyGlobalShortCut::~MyGlobalShortCut()
{
    unregisterGlobalKey();
    QCoreApplication::instance()->removeNativeEventFilter(filter.get());
}

bool MyGlobalShortCut::registerGlobalKey()
{
    // Only the first combination of a sequence counts, and an empty one gives key 0 without
    // modifiers. "Ctrl+F6" splits into Key_F6 and ControlModifier.
    const int first = keySequence.isEmpty() ? 0 : keySequence[0];
    m_key = first & ~kAllModifiers;
    m_modifiers = first & kAllModifiers;
    hotkeyTable.insert(hotkeyPair(), this);
    // Released first: this shortcut must not find its own key taken.
    grab.reset();
    grab = std::make_unique<GlobalKeyGrab>(m_key, m_modifiers);
    return grab->isGrabbed();
}

bool MyGlobalShortCut::unregisterGlobalKey()
{
    const bool wasGrabbed = grab && grab->isGrabbed();
    grab.reset();
    return wasGrabbed;
}

QPair<quint32, quint32> MyGlobalShortCut::hotkeyPair() const
{
    return {toVirtualKey(m_key), toHotKeyModifiers(m_modifiers)};
}

unsigned MyGlobalShortCut::hotkeyId() const
{
    // For Ctrl+F6 the pair is (0x75, 0x2) and the identifier 0x75 ^ 0x2 = 0x77.
    const QPair<quint32, quint32> pair = hotkeyPair();
    return pair.second ^ pair.first;
}

unsigned MyGlobalShortCut::toVirtualKey(int key)
{
    if (key == Qt::Key_Space || (key >= Qt::Key_0 && key <= Qt::Key_9) ||
        (key >= Qt::Key_A && key <= Qt::Key_Z))
        return unsigned(key);
    // Qt numbers F1 to F24 consecutively, so F6 gives 0x70 + 5 = 0x75.
    if (key >= Qt::Key_F1 && key <= Qt::Key_F24)
        return 0x70 + unsigned(key - Qt::Key_F1);
    switch (key) {
    case Qt::Key_Asterisk:
        return 0x6A;
    case Qt::Key_Plus:
        return 0x6B;
    case Qt::Key_Comma:
        return 0x6C;
    case Qt::Key_Minus:
        return 0x6D;
    case Qt::Key_Slash:
        return 0x6F;
    case Qt::Key_Escape:
        return 0x1B;
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        return 0x09;
    case Qt::Key_Backspace:
        return 0x08;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return 0x0D;
    case Qt::Key_Insert:
        return 0x2D;
    case Qt::Key_Delete:
        return 0x2E;
    case Qt::Key_Pause:
        return 0x13;
    case Qt::Key_Print:
        return 0x2A;
    case Qt::Key_Clear:
        return 0x0C;
    case Qt::Key_Home:
        return 0x24;
    case Qt::Key_End:
        return 0x23;
    case Qt::Key_Left:
        return 0x25;
    case Qt::Key_Up:
        return 0x26;
    case Qt::Key_Right:
        return 0x27;
    case Qt::Key_Down:
        return 0x28;
    case Qt::Key_PageUp:
        return 0x21;
    case Qt::Key_PageDown:
        return 0x22;
    default:
        return 0;
    }
}

// Each modifier sets its own bit: Ctrl+Shift gives 0x2 | 0x4 = 0x6.
unsigned MyGlobalShortCut::toHotKeyModifiers(int modifiers)
{
    unsigned flags = 0;
    if (modifiers & Qt::ShiftModifier)
        flags |= kModShift;
    if (modifiers & Qt::ControlModifier)
        flags |= kModControl;
    if (modifiers & Qt::AltModifier)
        flags |= kModAlt;
    if (modifiers & Qt::MetaModifier)
        flags |= kModWin;
    return flags;
}
