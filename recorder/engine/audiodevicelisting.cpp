#include "engine/audiodevicelisting.h"

#include "engine/ffmpegprocess.h"
#include "platform/childprocess.h"
#include "platform/soundserver.h"

#include <QProcess>
#include <QRegularExpression>
#include <QTimer>
#include <utility>

namespace
{
// A device's "Alternative name" line follows its quoted name this closely.
constexpr int kAlternativeNameReach = 128;
} // namespace

AudioDeviceListing::AudioDeviceListing(const QString &text, CaptureProfile profile)
    : m_text(text), m_profile(profile)
{
}

AudioDeviceListing AudioDeviceListing::run()
{
    return AudioDeviceListing(FFmpegProcess::runAndWait(command(CaptureProfile::Linux)));
}

FFmpegCommand AudioDeviceListing::command(CaptureProfile profile)
{
    if (profile == CaptureProfile::Windows)
        return {QStringLiteral("ffmpeg.exe"),
                {QStringLiteral("-list_devices"), QStringLiteral("true"), QStringLiteral("-f"),
                 QStringLiteral("dshow"), QStringLiteral("-i"), QStringLiteral("dummy")}};
    return FFmpegCommand::ffmpeg(
        {QStringLiteral("-hide_banner"), QStringLiteral("-sources"), QStringLiteral("pulse")});
}

bool AudioDeviceListing::answered() const
{
    if (m_text.isEmpty())
        return false;
    // ffmpeg exits 0 even when no sound server answers; only the text tells.
    return m_profile == CaptureProfile::Windows ||
           !m_text.contains(QStringLiteral("Cannot list sources"));
}

bool AudioDeviceListing::hasSystemSound() const
{
    const QString device = QLatin1String(SoundServer::kSystemSoundSource);
    if (m_profile == CaptureProfile::Windows)
        return m_text.contains(device);
    return pulseSources().contains(device);
}

QString AudioDeviceListing::microphone() const
{
    if (m_profile == CaptureProfile::Windows)
        return dshowMicrophone();
    const QString system = QLatin1String(SoundServer::kSystemSoundSource);
    for (const QString &source : pulseSources())
        if (source != system && !source.endsWith(QStringLiteral(".monitor")))
            return source;
    return QString();
}

QStringList AudioDeviceListing::pulseSources() const
{
    // One source a line: "[*] name [description] ...", "*" marking the default.
    static const QRegularExpression line(QStringLiteral("^\\s*\\*?\\s*(\\S+) \\["),
                                         QRegularExpression::MultilineOption);
    QStringList sources;
    auto matches = line.globalMatch(m_text);
    while (matches.hasNext())
        sources << matches.next().captured(1);
    return sources;
}

QString AudioDeviceListing::dshowMicrophone() const
{
    // The first entry of the audio section is the microphone. Without an
    // audio section there is no microphone at all.
    const int section = m_text.indexOf(QStringLiteral("DirectShow audio devices"));
    if (section < 0)
        return QString();
    const int open = m_text.indexOf(QLatin1Char('"'), section);
    const int close = open < 0 ? -1 : m_text.indexOf(QLatin1Char('"'), open + 1);
    if (close < 0)
        return QString();
    const int alternative = m_text.indexOf(QStringLiteral("Alternative name"), close);
    if (alternative > 0 && alternative - close < kAlternativeNameReach)
        return m_text.mid(open, close - open + 1);
    return QString();
}

AudioDeviceListingAhead::AudioDeviceListingAhead()
{
    startRun();
}

AudioDeviceListingAhead::~AudioDeviceListingAhead()
{
    ChildProcess::killAndForget(std::move(m_run));
}

void AudioDeviceListingAhead::startRun()
{
    m_listed.reset();
    m_age.start();
    m_run = FFmpegProcess::startChild(AudioDeviceListing::command(CaptureProfile::Linux));
    QProcess *run = m_run.get();
    QObject::connect(run, QOverload<int, QProcess::ExitStatus>::of(&QProcess::finished), run,
                     [this, run] { onEnded(run); });
    // A missing ffmpeg never finishes: it failed to start.
    QObject::connect(run, &QProcess::errorOccurred, run, [this, run](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart)
            onEnded(run);
    });
    if (run->error() == QProcess::FailedToStart) // said before it could be heard
        onEnded(run);
    // A server that takes the connection and never answers holds ffmpeg.
    QTimer::singleShot(FFmpegProcess::kDefaultTimeout_ms, run, [run] { run->kill(); });
}

void AudioDeviceListingAhead::onEnded(QProcess *run)
{
    // A run given up, or never started, said nothing to go by.
    m_listed = run->error() == QProcess::UnknownError && run->exitStatus() == QProcess::NormalExit
                   ? QString::fromUtf8(run->readAllStandardOutput())
                   : QString();
    const AudioDeviceListing listing(*m_listed);
    for (const Handler &handler : std::exchange(m_waiting, {}))
        handler(listing);
}

void AudioDeviceListingAhead::whenListed(Handler handler)
{
    if (m_listed && m_age.elapsed() >= kFresh_ms)
        startRun();
    if (m_listed)
        handler(AudioDeviceListing(*m_listed));
    else
        m_waiting.push_back(std::move(handler));
}
