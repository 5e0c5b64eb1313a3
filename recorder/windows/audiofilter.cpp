#include "windows/audiofilter.h"

#include "engine/audiodevicelisting.h"
#include "engine/settings.h"
#include "platform/childprocess.h"
#include "platform/soundserver.h"
#include "windows/cdlgmessage.h"

#include <QCoreApplication>
#include <QStringList>

namespace
{

QString g_relaunchProgram;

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

bool checkAudioFilter(QWidget *parent, int audioType)
{
    const bool first = Settings::boolValue(SettingsKey::kStart, SettingsKey::kFirst, true);
    const AudioDeviceListing listing = AudioDeviceListing::run();
    if (!first && listing.hasSystemSound())
        return true;
    // No rights are missing when nothing answers: say what is, to whom it
    // concerns.
    if (!listing.answered()) {
        if (audioType >= 0 && audioType <= 2)
            showMessage(parent,
                        QCoreApplication::translate(
                            "AudioFilter", "没有声音服务应答（PulseAudio 或 PipeWire 未运行），"
                                           "暂时无法录制声音。\n可以选择“不录制声音”只录制画面。"));
        return false;
    }
    // Registering the system-sound source needs no administrator rights
    // here (the sound server belongs to the user): it is done without a
    // word, and only a failure is told.
    if (!relaunchElevated())
        showMessage(parent,
                    QCoreApplication::translate(
                        "AudioFilter", "无法注册系统声音录制设备（virtual-audio-capturer），"
                                       "暂时无法录制系统声音。"));
    return false;
}
