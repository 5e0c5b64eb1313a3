#pragma once

#include <QAbstractNativeEventFilter>
#include <QHash>
#include <QKeySequence>
#include <QObject>
#include <QPair>
#include <memory>

class GlobalKeyGrab;
class MyGlobalShortCut;

// Hands the key presses of its shortcut's grab to that shortcut.
class MyWinEventFilter : public QAbstractNativeEventFilter
{
public:
    explicit MyWinEventFilter(MyGlobalShortCut *owner) : m_owner(owner) {}
    ~MyWinEventFilter() override = default;
    bool nativeEventFilter(const QByteArray &eventType, void *message, long *result) override;

private:
    MyGlobalShortCut *m_owner;
};

// One system-wide hotkey, such as "F6" or "Ctrl+F6", held from construction
// to destruction. A key another program already holds is not reported: the
// shortcut then simply never fires.
class MyGlobalShortCut : public QObject
{
    Q_OBJECT
public:
    explicit MyGlobalShortCut(QString key);
    ~MyGlobalShortCut() override;

    bool registerGlobalKey();
    bool unregisterGlobalKey();

    // The virtual-key code and modifier flags the key is known by, and the
    // hotkey identifier formed from them.
    static unsigned toVirtualKey(int key);
    static unsigned toHotKeyModifiers(int modifiers);
    unsigned hotkeyId() const;

signals:
    void activated();

private:
    friend class MyWinEventFilter;

    // (virtual-key code, modifier flags) of the stored key and modifiers.
    QPair<quint32, quint32> hotkeyPair() const;

    QHash<QPair<quint32, quint32>, MyGlobalShortCut *> hotkeyTable;
    std::unique_ptr<MyWinEventFilter> filter;
    QKeySequence keySequence;
    int m_key = 0;
    int m_modifiers = 0;
    std::unique_ptr<GlobalKeyGrab> grab;
};
