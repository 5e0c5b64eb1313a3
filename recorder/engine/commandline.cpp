#include "engine/commandline.h"

#include <QCommandLineParser>

namespace
{

constexpr HotkeyAction kActions[] = {HotkeyAction::Start, HotkeyAction::Stop, HotkeyAction::Pause};

QString nameOf(HotkeyAction action)
{
    switch (action) {
    case HotkeyAction::Start:
        return QStringLiteral("start");
    case HotkeyAction::Stop:
        return QStringLiteral("stop");
    case HotkeyAction::Pause:
        return QStringLiteral("pause");
    }
    return {};
}

QString descriptionOf(HotkeyAction action)
{
    switch (action) {
    case HotkeyAction::Start:
        return QStringLiteral("让正在运行的录屏软件执行“开始”快捷键的操作（没有在运行时先启动它）");
    case HotkeyAction::Stop:
        return QStringLiteral("让正在运行的录屏软件执行“停止”快捷键的操作");
    case HotkeyAction::Pause:
        return QStringLiteral("让正在运行的录屏软件执行“暂停”快捷键的操作（暂停或继续）");
    }
    return {};
}

} // namespace

CommandLine::CommandLine(const QStringList &arguments)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Tavrix录屏软件"));
    const QCommandLineOption help = parser.addHelpOption();
    for (HotkeyAction action : kActions)
        parser.addOption(QCommandLineOption(nameOf(action), descriptionOf(action)));
    m_helpText = parser.helpText();

    if (!parser.parse(arguments)) {
        m_error = parser.unknownOptionNames().isEmpty()
                      ? parser.errorText()
                      : QStringLiteral("不认识的选项：%1")
                            .arg(parser.unknownOptionNames().join(QStringLiteral("、")));
        return;
    }
    m_help = parser.isSet(help);
    for (HotkeyAction action : kActions) {
        if (!parser.isSet(nameOf(action)))
            continue;
        if (m_action) {
            m_error = QStringLiteral("一次只能给出 --start、--stop、--pause 中的一个");
            return;
        }
        m_action = action;
    }
}

QString CommandLine::optionOf(HotkeyAction action)
{
    return QStringLiteral("--") + nameOf(action);
}
