#include "engine/ffmpegprocess.h"

#include "platform/childprocess.h"

#include <QCoreApplication>
#include <QDebug>
#include <QTimer>

namespace
{
constexpr int kTranscriptLimit = 64 * 1024;
constexpr int kTailLimit = 8 * 1024;
} // namespace

FFmpegProcess::FFmpegProcess(int startTimeout_ms, QObject *parent)
    : QObject(parent), m_startTimeout_ms(startTimeout_ms)
{
}

int FFmpegProcess::start(const FFmpegCommand &command)
{
    if (isRunning())
        return AlreadyRunning;
    // The previous run's process is finished; nothing refers to it any more.
    delete process;
    auto *child = new ChildProcess(this);
    child->setLowPriority(m_lowPriority);
    child->passDescriptor(m_passedFd, m_childFd);
    process = child;
    process->setProcessChannelMode(QProcess::MergedChannels);
    // The commands name "water.png" and "font.otf" as the recorder's own
    // files, however the recorder was started.
    process->setWorkingDirectory(QCoreApplication::applicationDirPath());
    connect(process, &QProcess::readyReadStandardOutput, this, &FFmpegProcess::on_readyRead);
    connect(process, QOverload<int, QProcess::ExitStatus>::of(&QProcess::finished), this,
            &FFmpegProcess::on_finished);
    connect(process, &QProcess::errorOccurred, this, &FFmpegProcess::on_errorOccurred);
    m_output.clear();
    m_transcript.clear();
    m_tail.clear();
    m_exitCode = -1;
    m_exitStatus = QProcess::NormalExit;
    m_startFailed = false;
    process->start(command.program, command.arguments, QIODevice::ReadWrite);
    if (process->state() == QProcess::NotRunning) {
        m_startFailed = true;
        delete process;
        process = nullptr;
        return DidNotStart;
    }
    running = 1;
    // The start is not waited for: the event loop tells how it went.
    QTimer::singleShot(m_startTimeout_ms, process, [this, child = process] {
        if (child == process && child->state() == QProcess::Starting) {
            qWarning().noquote() << "ffmpeg did not start within" << m_startTimeout_ms << "ms";
            m_startFailed = true;
            child->kill();
        }
    });
    return Success;
}

void FFmpegProcess::on_errorOccurred(QProcess::ProcessError error)
{
    // A run that never started has no finished() of its own.
    if (error != QProcess::FailedToStart || running == 0)
        return;
    running = 0;
    m_startFailed = true;
    emit sig_finished();
}

void FFmpegProcess::on_readyRead()
{
    // One signal per block: ffmpeg ends progress updates with carriage
    // returns, so a block is usually one whole progress report.
    const QByteArray lineBytes = process->readLine();
    const QString line = QString::fromUtf8(lineBytes);
    running = 1;
    emit sig_readyRead(line);
    const QByteArray rest = process->readAll();
    // The size is tested before appending, so the last block is kept whole and may carry the
    // transcript past the limit.
    if (m_transcript.size() < kTranscriptLimit)
        m_transcript += lineBytes + rest;
    m_tail += lineBytes + rest;
    // Cutting only above twice the limit avoids a copy for every block: 16384 bytes stay, 16385
    // are cut to the newest 8192.
    if (m_tail.size() > 2 * kTailLimit)
        m_tail = m_tail.right(kTailLimit);
    if (m_output.isEmpty())
        m_output = QString::fromUtf8(rest);
}

void FFmpegProcess::on_finished(int exitCode, QProcess::ExitStatus exitStatus)
{
    // State is updated before the signal, so its receivers see isRunning() false and the new exit
    // status.
    running = 0;
    m_exitCode = exitCode;
    m_exitStatus = exitStatus;
    emit sig_finished();
}

void FFmpegProcess::requestStop()
{
    if (isRunning() && process->state() == QProcess::Running)
        process->write("q");
}

void FFmpegProcess::abort()
{
    if (!isRunning())
        return;
    process->kill();
}

QString FFmpegProcess::runAndWait(const FFmpegCommand &command, int timeout_ms)
{
    const std::unique_ptr<QProcess> process = startChild(command);
    // A short command may have ended by the time it is waited for.
    if (process->state() == QProcess::Starting && !process->waitForStarted(timeout_ms))
        return QString();
    if (process->state() == QProcess::Running && !process->waitForFinished(timeout_ms)) {
        process->kill();
        process->waitForFinished(1000);
        return QString();
    }
    return QString::fromUtf8(process->readAllStandardOutput());
}

std::unique_ptr<QProcess> FFmpegProcess::startChild(const FFmpegCommand &command)
{
    // Without a parent, the process belongs to the returned pointer alone. It may still be
    // starting on return, so callers check its state before waiting.
    auto process = std::make_unique<ChildProcess>();
    process->setProcessChannelMode(QProcess::MergedChannels);
    process->setWorkingDirectory(QCoreApplication::applicationDirPath());
    process->start(command.program, command.arguments, QIODevice::ReadWrite);
    return process;
}
