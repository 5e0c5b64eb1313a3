/*
 * Looks for the system-sound device at start-up and, when it is missing or this is a first start,
 * runs the recorder again with the argument "runas" to have it registered. start() begins a device
 * listing, whose answer is queued into onListed(); that either reports at once or starts the child
 * process, whose end or failed start is reported instead. The main window waits for finished() and
 * then deletes the check.
 */
#include "windows/audiofilter.h"

#include "engine/audiodevicelisting.h"
#include "engine/settings.h"
#include "platform/childprocess.h"
#include "platform/soundserver.h"
#include "windows/cdlgmessage.h"

#include <QCoreApplication>
#include <QStringList>
#include <utility>

namespace
{

// Empty means that relaunchElevated() starts the running executable itself.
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
    // Entry 0 is the program, so at(1) needs two entries and the size is tested first.
    return arguments.size() >= 2 && arguments.at(1) == QLatin1String("runas");
}

void setRelaunchProgram(const QString &program)
{
    g_relaunchProgram = program;
}

bool registerAudioFilter(bool forceExternal)
{
    return SoundServer::loadSystemSoundSource(forceExternal);
}

AudioFilterCheck::AudioFilterCheck(QWidget *window, SoundChoice sound)
    : QObject(window), window(window), sound(sound)
{
    child.setProcessChannelMode(QProcess::ForwardedChannels);
    // Exit code and status are dropped, so a registration that worked also reports false; the main
    // window then lists the devices again at the next system-sound choice.
    connect(&child, qOverload<int, QProcess::ExitStatus>(&QProcess::finished), this,
            [this] { emit finished(false); });
    connect(&child, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
        // QProcess sends no finished() after FailedToStart, but does after a crash: reporting
        // other errors here would emit finished() twice.
        if (error != QProcess::FailedToStart || std::exchange(relaunchFailed, true))
            return;
        tell(QCoreApplication::translate("AudioFilter",
                                         "无法注册系统声音录制设备（virtual-audio-capturer），"
                                         "暂时无法录制系统声音。"));
        emit finished(false);
    });
}

// Defined here because the header only forward-declares AudioDeviceListingAhead, and unique_ptr
// needs the whole type to delete it.
AudioFilterCheck::~AudioFilterCheck() = default;

void AudioFilterCheck::start()
{
    listing = std::make_unique<AudioDeviceListingAhead>();
    listing->whenListed([this](const AudioDeviceListing &listed) {
        // Answered from inside the listing's own signal: go on after it.
        const AudioDeviceListing copy = listed;
        // The queued call carries its own copy, as the reference may not outlive the callback;
        // with this as context, the call is dropped if the check is deleted first.
        QMetaObject::invokeMethod(
            this, [this, copy] { onListed(copy); }, Qt::QueuedConnection);
    });
}

void AudioFilterCheck::onListed(const AudioDeviceListing &listed)
{
    // A setting not stored yet counts as a first start, and then the relaunch runs even if the
    // device is listed.
    const bool first = Settings::boolValue(SettingsKey::kStart, SettingsKey::kFirst, true);
    if (!first && listed.hasSystemSound()) {
        emit finished(true);
        return;
    }
    // No rights are missing when nothing answers: say what is, to whom it
    // concerns.
    if (!listed.answered()) {
        if (sound != SoundChoice::None)
            tell(QCoreApplication::translate(
                "AudioFilter", "没有声音服务应答（PulseAudio 或 PipeWire 未运行），"
                               "暂时无法录制声音。\n可以选择“不录制声音”只录制画面。"));
        // Sent whether or not the user was told, so the main window leaves its checking state.
        emit finished(false);
        return;
    }
    relaunchElevated();
}

void AudioFilterCheck::relaunchElevated()
{
    // Registering the system-sound source needs no administrator rights
    // here (the sound server belongs to the user): it is done without a
    // word, and only a failure is told.
    child.start(g_relaunchProgram.isEmpty() ? QCoreApplication::applicationFilePath()
                                            : g_relaunchProgram,
                {QStringLiteral("runas")});
}

AudioFilterCheck *checkAudioFilter(QWidget *window, SoundChoice sound)
{
    auto *check = new AudioFilterCheck(window, sound);
    // onListed() is always queued, so the caller can still connect to finished() after this
    // function returns.
    check->start();
    return check;
}

void AudioFilterCheck::tell(const QString &text)
{
    showMessage(window, text);
}
