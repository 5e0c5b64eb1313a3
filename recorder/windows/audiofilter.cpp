#include "windows/audiofilter.h"

#include "engine/ffmpegcommand.h"
#include "engine/ffmpegprocess.h"
#include "engine/settings.h"
#include "platform/childprocess.h"
#include "platform/soundserver.h"
#include "windows/cdlgmessage.h"

#include <QCoreApplication>
#include <QStringList>

namespace
{

QString g_relaunchProgram;

// The device listing of the sound server, asked for the system-sound source.
bool systemSoundDevicePresent()
{
    const QString listing = FFmpegProcess::runAndWait(FFmpegCommand::ffmpeg(
        {QStringLiteral("-hide_banner"), QStringLiteral("-sources"), QStringLiteral("pulse")}));
    if (listing.contains(QLatin1String("Cannot list sources")))
        return false;
    for (const QString &line : listing.split(QLatin1Char('\n'))) {
        QString entry = line.trimmed();
        if (entry.startsWith(QLatin1Char('*')))
            entry = entry.mid(1).trimmed();
        if (entry.section(QLatin1Char(' '), 0, 0) == QLatin1String(SoundServer::kSystemSoundSource))
            return true;
    }
    return false;
}

void showMessage(QWidget *parent, const QString &text)
{
    CDlgMessage message(parent, 1, text);
    message.exec();
}

} // namespace

bool isElevatedRelaunch()
{
    const QStringList arguments = QCoreApplication::arguments();
    return arguments.size() >= 2 && arguments.at(1) == QLatin1String("runas");
}

void setRelaunchProgram(const QString &program)
{
    g_relaunchProgram = program;
}

bool relaunchElevated()
{
    const QString program =
        g_relaunchProgram.isEmpty() ? QCoreApplication::applicationFilePath() : g_relaunchProgram;
    ChildProcess child;
    child.setProcessChannelMode(QProcess::ForwardedChannels);
    child.start(program, {QStringLiteral("runas")});
    if (!child.waitForStarted(-1))
        return false;
    child.waitForFinished(-1);
    return true;
}

bool registerAudioFilter(bool forceExternal)
{
    return SoundServer::loadSystemSoundSource(forceExternal);
}

bool checkAudioFilter(QWidget *parent)
{
    const bool first = Settings::boolValue(SettingsKey::kStart, SettingsKey::kFirst, true);
    if (!first && systemSoundDevicePresent())
        return true;
    showMessage(parent, QStringLiteral("首次启动软件，需要获取管理员权限！"));
    if (!relaunchElevated())
        showMessage(parent, QStringLiteral("获取管理员权限失败，请使用管理员权限启动！"));
    return false;
}
