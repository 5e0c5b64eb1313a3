/*
 * Turns the argument list into at most one hotkey action, a help request or an error text, all
 * settled in the constructor. One table drives both the parser's options and the way back from
 * action to option name. Callers need to read the error first, since an action may be set beside
 * it.
 */
#include "engine/commandline.h"

#include <QCommandLineParser>
#include <QCoreApplication>

namespace
{

struct ActionOption {
    HotkeyAction action;
    const char *name;
    const char *description;
};

// Only marked for translation here; the constructor translates the descriptions when it runs.
const ActionOption kOptions[] = {
    {HotkeyAction::Start, "start",
     QT_TRANSLATE_NOOP("CommandLine",
                       "让正在运行的录屏软件执行“开始”快捷键的操作（没有在运行时先启动它）")},
    {HotkeyAction::Stop, "stop",
     QT_TRANSLATE_NOOP("CommandLine", "让正在运行的录屏软件执行“停止”快捷键的操作")},
    {HotkeyAction::Pause, "pause",
     QT_TRANSLATE_NOOP("CommandLine", "让正在运行的录屏软件执行“暂停”快捷键的操作（暂停或继续）")},
};

QString nameOf(HotkeyAction action)
{
    for (const ActionOption &option : kOptions)
        if (option.action == action)
            return QLatin1String(option.name);
    // An action without a row gets an empty name, which optionOf turns into a bare "--".
    return {};
}

} // namespace

CommandLine::CommandLine(const QStringList &arguments)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QCoreApplication::translate("CommandLine", "Tavrix录屏软件"));
    const QCommandLineOption help = parser.addHelpOption();
    for (const ActionOption &option : kOptions)
        parser.addOption(
            QCommandLineOption(QLatin1String(option.name),
                               QCoreApplication::translate("CommandLine", option.description)));
    // Taken before the command line is read (it needs no display); listed here.
    parser.addOption(QCommandLineOption(
        QStringLiteral("check"),
        QCoreApplication::translate("CommandLine",
                                    "检查录屏软件需要的程序库、插件和 ffmpeg 是否齐全，然后退出")));
    // Taken before parsing, so the help is there even when the line is refused.
    m_helpText = parser.helpText();

    // Unlike process(), parse() returns on a bad line instead of ending the program.
    if (!parser.parse(arguments)) {
        m_error = parser.unknownOptionNames().isEmpty()
                      ? parser.errorText()
                      : QCoreApplication::translate("CommandLine", "不认识的选项：%1")
                            .arg(parser.unknownOptionNames().join(
                                QCoreApplication::translate("CommandLine", "、")));
        return;
    }
    m_help = parser.isSet(help);
    for (const ActionOption &option : kOptions) {
        if (!parser.isSet(QLatin1String(option.name)))
            continue;
        // Table order counts, not typing order: "--stop --start" keeps Start and fails at Stop.
        // One option given twice passes.
        if (m_action) {
            m_error = QCoreApplication::translate("CommandLine",
                                                  "一次只能给出 --start、--stop、--pause 中的一个");
            return;
        }
        m_action = option.action;
    }
}

QString CommandLine::optionOf(HotkeyAction action)
{
    return QStringLiteral("--") + nameOf(action);
}
