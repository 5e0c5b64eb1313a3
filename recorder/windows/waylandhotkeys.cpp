/*
 * Routes the three hotkeys to the recorder by the best way the desktop gives. start() offers the
 * keys to the global shortcuts portal, whose answer comes back as a signal: bindings end in
 * onBound, a refusal in useCommandLine, which also takes over when the bindings are empty. Each
 * outcome passes through setMechanism, which logs it and tells listeners. The user-facing texts
 * are built afresh from m_mechanism, m_bindings and m_keys, so those must be up to date before
 * mechanismChanged goes out.
 */
#include "windows/waylandhotkeys.h"

#include "engine/commandline.h"
#include "engine/settings.h"
#include "platform/displaysession.h"
#include "platform/globalshortcutsportal.h"
#include "platform/gnomecustomshortcuts.h"
#include "windows/cdlgmessage.h"

#include <QCoreApplication>
#include <QTimer>
#include <QWidget>

namespace
{

constexpr HotkeyAction kActions[] = {HotkeyAction::Start, HotkeyAction::Stop, HotkeyAction::Pause};

QString idOf(HotkeyAction action)
{
    // Drops the two leading dashes: "--start" becomes "start". The same id goes to the portal and
    // to GNOME and is looked up in m_bindings, so a change here loses shortcuts already registered
    // under the old one.
    return CommandLine::optionOf(action).mid(2);
}

QString captionOf(HotkeyAction action)
{
    // Picked by int(action), so the entries must stand in the order of the enum's values, not of
    // kActions. The macro only marks the texts for translation; tr() looks them up at each call.
    const char *const captions[] = {QT_TRANSLATE_NOOP("WaylandHotkeys", "开始录屏"),
                                    QT_TRANSLATE_NOOP("WaylandHotkeys", "停止录屏"),
                                    QT_TRANSLATE_NOOP("WaylandHotkeys", "暂停或继续录屏")};
    return WaylandHotkeys::tr(captions[int(action)]);
}

QString program()
{
    // An absolute path, so the command does not depend on the desktop's PATH.
    return QCoreApplication::applicationFilePath();
}

// "“/usr/bin/Mirelcap --start”“… --stop”“… --pause”", for the user to bind.
QString commandsText()
{
    QStringList commands;
    for (HotkeyAction action : kActions)
        commands << WaylandHotkeys::tr("“%1 %2”").arg(program(), CommandLine::optionOf(action));
    return commands.join(QString());
}

QStringList ids()
{
    QStringList result;
    for (HotkeyAction action : kActions)
        result << idOf(action);
    return result;
}

} // namespace

WaylandHotkeys::WaylandHotkeys(QWidget *window)
    : QObject(window), m_window(window), m_portal(new GlobalShortcutsPortal(this))
{
    // Connected before start() can call bind(), so an early answer finds its slot.
    connect(m_portal, &GlobalShortcutsPortal::bound, this, &WaylandHotkeys::onBound);
    connect(m_portal, &GlobalShortcutsPortal::unavailable, this, &WaylandHotkeys::useCommandLine);
    // An id that matches none of the three actions is ignored.
    connect(m_portal, &GlobalShortcutsPortal::activated, this, [this](const QString &id) {
        for (HotkeyAction action : kActions)
            if (idOf(action) == id)
                emit actionRequested(action);
    });
}

WaylandHotkeys::~WaylandHotkeys() = default;

void WaylandHotkeys::setKey(HotkeyAction action, const QString &key)
{
    // Stored even when nothing is bound yet: calls before start() cost no request, and start()
    // then offers the keys together.
    m_keys[action] = key;
    // The desktop's custom shortcuts keep the keys they were given: the user
    // changes them in the desktop's settings, where they live.
    if (m_started && m_mechanism == Mechanism::DesktopPortal)
        bindThroughPortal();
}

void WaylandHotkeys::start()
{
    m_started = true;
    bindThroughPortal();
}

void WaylandHotkeys::bindThroughPortal()
{
    // The whole list goes out again even when one key changed. The keys are parsed as portable
    // text, so "Ctrl+F1" means the same whatever the interface language.
    QList<GlobalShortcutsPortal::Shortcut> shortcuts;
    for (HotkeyAction action : kActions)
        shortcuts.append({idOf(action), captionOf(action),
                          QKeySequence(m_keys[action], QKeySequence::PortableText)});
    m_portal->bind(shortcuts);
}

void WaylandHotkeys::onBound(const GlobalShortcutsPortal::Bindings &bindings)
{
    // Stored before setMechanism, whose log line and listeners read the bindings.
    m_bindings = bindings;
    // A desktop that answers yes and holds nothing leaves the keys dead.
    if (bindings.isEmpty())
        useCommandLine();
    else
        setMechanism(Mechanism::DesktopPortal);
}

void WaylandHotkeys::useCommandLine()
{
    // Shortcuts the desktop already lists need no question, so this comes before the check of
    // whether the user was asked.
    if (GnomeCustomShortcuts::areListed(ids())) {
        setMechanism(Mechanism::DesktopCustomShortcuts);
        return;
    }
    // Set before any dialog, so the status text already holds while the user decides, and stays if
    // the offer is declined.
    setMechanism(Mechanism::CommandLine);
    if (Settings::boolValue(SettingsKey::kHotkey, SettingsKey::kDesktopShortcutsOffered, false))
        return;
    // Asked (or told) once, whatever the answer.
    Settings::setValue(SettingsKey::kHotkey, SettingsKey::kDesktopShortcutsOffered, true);
    // Out of the bus's answer before a dialog waits for the user.
    QTimer::singleShot(0, this,
                       DisplaySession::isGnome() ? &WaylandHotkeys::offerCustomShortcuts
                                                 : &WaylandHotkeys::tellAboutCommandLine);
}

void WaylandHotkeys::tellAboutCommandLine()
{
    // Plasma 5 gives programs no place to add commands as its shortcuts: the
    // user adds them in its settings.
    CDlgMessage message(
        m_window, 1,
        DisplaySession::isKde()
            ? tr("桌面没有绑定本程序的快捷键：快捷键只在本程序的窗口有焦点时有效。"
                 "\n可以在系统设置的“快捷键”→“自定义快捷键”中新建全局快捷键，运行命令%1。")
                  .arg(commandsText())
            : tr("桌面没有绑定本程序的快捷键：快捷键只在本程序的窗口有焦点时有效。"
                 "\n可以在桌面设置中把按键绑定到命令%1。")
                  .arg(commandsText()));
    message.exec();
}

void WaylandHotkeys::offerCustomShortcuts()
{
    // Without GNOME's shortcut settings there is nothing to offer; the user gets the commands to
    // bind by hand instead.
    if (!GnomeCustomShortcuts::isAvailable()) {
        CDlgMessage message(
            m_window, 1,
            tr("无法把快捷键设为桌面的自定义快捷键：系统缺少 GNOME 的快捷键设置"
               "（org.gnome.settings-daemon.plugins.media-keys）。"
               "\n快捷键只在本程序的窗口有焦点时有效；可以在桌面设置中把按键绑定到命令%1。")
                .arg(commandsText()));
        message.exec();
        return;
    }
    CDlgMessage question(m_window, 2,
                         tr("当前是 Wayland 桌面会话：快捷键只在本程序的窗口有焦点时有效。"
                            "\n是否把 %1、%2、%3 设为桌面的自定义快捷键（开始、停止、暂停录屏）？")
                             .arg(m_keys[HotkeyAction::Start], m_keys[HotkeyAction::Stop],
                                  m_keys[HotkeyAction::Pause]));
    question.exec();
    // Declining needs no undoing, since useCommandLine has already set the command line as the
    // mechanism.
    if (!question.accepted())
        return;
    QList<GnomeCustomShortcuts::Shortcut> shortcuts;
    for (HotkeyAction action : kActions)
        shortcuts.append({idOf(action),
                          tr("Tavrix录屏软件：%1").arg(captionOf(action)),
                          {program(), CommandLine::optionOf(action)},
                          QKeySequence(m_keys[action], QKeySequence::PortableText)});
    if (GnomeCustomShortcuts::add(shortcuts))
        setMechanism(Mechanism::DesktopCustomShortcuts);
}

void WaylandHotkeys::setMechanism(Mechanism mechanism)
{
    // Assigned before the signal, so a slot that asks mechanism() or mechanismText() gets the new
    // state.
    m_mechanism = mechanism;
    // Indexed by the Mechanism value: 0 is the command line, 1 the portal, 2 the custom shortcuts.
    // Reordering the enum means reordering these.
    const char *const names[] = {"the command line (keys only in the recorder's own windows)",
                                 "the desktop's global shortcuts service",
                                 "GNOME custom shortcuts running the command line"};
    // The temporary behind qPrintable lives until the statement ends, so the pointer is still good
    // while the line is formatted.
    qInfo("Hotkeys: %s%s", names[int(mechanism)],
          mechanism == Mechanism::DesktopPortal ? qPrintable(" (" + boundKeysLog() + ")") : "");
    emit mechanismChanged();
}

QString WaylandHotkeys::mechanismText() const
{
    switch (m_mechanism) {
    case Mechanism::DesktopPortal:
        return tr("Wayland 桌面：快捷键由桌面的全局快捷键服务提供：%1。实际按键以桌面的设置为准。")
            .arg(boundKeysText());
    case Mechanism::DesktopCustomShortcuts:
        return tr("Wayland 桌面：快捷键是桌面的自定义快捷键，按下时运行命令%1；"
                  "可在系统设置的“键盘”中修改。")
            .arg(commandsText());
    // Leaves the switch for the text below, which also gives the function a return value on every
    // path.
    case Mechanism::CommandLine:
        break;
    }
    return tr("Wayland 桌面：快捷键只在本程序的窗口有焦点时有效。"
              "可以在桌面设置中把按键绑定到命令%1。")
        .arg(commandsText());
}

QString WaylandHotkeys::boundKey(HotkeyAction action) const
{
    // A missing id and an empty description differ. With bindings {start: "", stop: "Ctrl+F2"},
    // start gives the key from setKey, stop gives "Ctrl+F2", and pause gives an empty string,
    // which callers show as not bound.
    const auto bound = m_bindings.find(idOf(action));
    if (bound == m_bindings.end())
        return QString();
    // A desktop that does not describe the key took the one offered.
    return bound->isEmpty() ? m_keys.at(action) : *bound;
}

QString WaylandHotkeys::boundKeysText() const
{
    QStringList keys;
    for (HotkeyAction action : kActions) {
        // An action without a key is still listed, with the command that triggers it.
        const QString key = boundKey(action);
        keys << (key.isEmpty()
                     ? tr("%1 未绑定（可用命令“%2 %3”）")
                           .arg(captionOf(action), program(), CommandLine::optionOf(action))
                     : tr("%1 %2").arg(captionOf(action), key));
    }
    return keys.join(tr("，"));
}

QString WaylandHotkeys::boundKeysLog() const
{
    QStringList keys;
    for (HotkeyAction action : kActions) {
        const QString key = boundKey(action);
        // Uses the untranslated ids, so the log reads the same in every language, such as
        // "start=Ctrl+F1, pause=not bound".
        keys << idOf(action) + "=" + (key.isEmpty() ? QStringLiteral("not bound") : key);
    }
    return keys.join(", ");
}
