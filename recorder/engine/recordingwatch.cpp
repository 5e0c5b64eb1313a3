// What a recording watches while it goes on (its folder, its picture, its
// runs, the silence of its sources) and what it tells the user of it.
#include "engine/recording.h"

#include "engine/ffmpegprocess.h"
#include "engine/segmentcapture.h"
#include "engine/segmenttiming.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include <sys/stat.h>

namespace
{
// A message box shows the end of what ffmpeg said, where its error is.
constexpr int kFailureLines = 20;

QPair<quint64, quint64> folderIdentity(const QString &folder)
{
    struct stat info = {};
    if (::stat(QFile::encodeName(folder).constData(), &info) != 0)
        return {};
    return {quint64(info.st_dev), quint64(info.st_ino)};
}

} // namespace

void Recording::watchFolder()
{
    const QString folder = segmentFolder();
    if (!folderWatch.directories().contains(folder)) {
        folderWatch.addPath(folder);
        watchedFolder = folderIdentity(folder);
    }
}

bool Recording::keptFilesGone() const
{
    const QString folder = segmentFolder();
    if (folderIdentity(folder) != watchedFolder)
        return true;
    // A folder whose removal failed half-way (a file made in it meanwhile)
    // stays, without what was in it; its number may come again for a new one.
    for (const QString &segment : m_segments)
        if (!QFileInfo::exists(segment))
            return true;
    for (const SegmentCapture *segment : {current.get(), standby.get()})
        if (segment && !QFileInfo::exists(SegmentTiming::filePath(segment->segment())))
            return true;
    return false;
}

void Recording::onFolderChanged()
{
    const QString folder = segmentFolder();
    if (m_state == State::Finished || m_state == State::Failed)
        return;
    if (!keptFilesGone()) {
        watchFolder(); // a folder made again is watched anew
        return;
    }
    // Every segment in it went with it; the recording goes on in the
    // folder made again.
    const qint64 now_us = recorded_us();
    const qint64 lost_us = now_us - m_keptSince_us;
    m_keptSince_us = now_us;
    m_segments.clear();
    for (SegmentCapture *segment : qAsConst(ending))
        segment->discard();
    if (!folderWatch.directories().isEmpty())
        folderWatch.removePaths(folderWatch.directories());
    QDir().mkpath(folder);
    if (m_state != State::Idle) {
        RecordingNotice notice;
        notice.kind = RecordingNotice::Kind::FolderLost;
        notice.at_us = now_us;
        notice.lost_us = lost_us;
        tell(notice);
    }
    if (m_state == State::Starting || m_state == State::Recording) {
        m_endedSpan_us += current->hasPicture() ? PictureFrame::now_us() - current->start_us() : 0;
        current->disconnect(this);
        current->discard();
        current.release()->deleteLater();
        startSegment(PictureFrame::now_us());
    } else {
        // Paused: the sound kept ready for the next segment went too.
        const bool renew = standby != nullptr;
        dropStandby();
        if (renew)
            startStandby();
        watchFolder();
    }
}

void Recording::onPictureLost(PictureLoss why)
{
    if (m_state == State::Idle || m_state == State::Stopping || m_state == State::Finished ||
        m_state == State::Failed)
        return;
    // What was recorded until then is saved as at a stop.
    RecordingNotice notice;
    notice.kind = why == PictureLoss::AreaOffScreen ? RecordingNotice::Kind::AreaOffScreen
                  : why == PictureLoss::GrabFailing ? RecordingNotice::Kind::PictureFailing
                                                    : RecordingNotice::Kind::ShareEnded;
    notice.at_us = recorded_us();
    tell(notice);
    stop();
}

qint64 Recording::recorded_us() const
{
    const bool running = current && current->hasPicture() &&
                         (m_state == State::Recording || m_state == State::Starting);
    return m_endedSpan_us + (running ? PictureFrame::now_us() - current->start_us() : 0);
}

void Recording::tell(RecordingNotice notice)
{
    // A source gone is told as gone, never also as silent.
    using Kind = RecordingNotice::Kind;
    const QList<SoundSource> all{SoundSource::System, SoundSource::Microphone};
    if (notice.kind == Kind::SourceLost || notice.kind == Kind::ServerLost)
        for (SoundSource source : notice.kind == Kind::ServerLost ? all : QList{notice.source})
            m_silence.sourceLost(source);
    else if (notice.kind == Kind::SourceBack || notice.kind == Kind::ServerBack)
        for (SoundSource source : notice.kind == Kind::ServerBack ? all : QList{notice.source})
            m_silence.sourceBack(source, notice.at_us);
    m_notices << notice;
    emit noticed(notice);
}

void Recording::onLevel(const SoundLevel &level)
{
    emit levelMeasured(level);
    if (m_state == State::Recording)
        for (const RecordingNotice &notice : m_silence.heard(level, recorded_us()))
            tell(notice);
}

void Recording::checkSilence()
{
    if (m_state == State::Recording)
        for (const RecordingNotice &notice : m_silence.check(recorded_us()))
            tell(notice);
}

void Recording::stopWatching()
{
    sounds->stopFollowing();
    if (!folderWatch.directories().isEmpty())
        folderWatch.removePaths(folderWatch.directories());
}

QString Recording::runComplaint() const
{
    // What ffmpeg said after its banner, without its progress reports.
    QString text = current->endedRun()->transcript();
    const int banner = text.indexOf(QStringLiteral("libpostproc"));
    if (banner > 0) {
        const int end = text.indexOf(QLatin1Char('\n'), banner);
        if (end > 0)
            text = text.mid(end + 1);
    }
    QStringList lines;
    static const QRegularExpression breaks(QStringLiteral("[\r\n]"));
    for (const QString &line : text.split(breaks, Qt::SkipEmptyParts))
        if (!line.startsWith(QStringLiteral("frame=")) && !line.startsWith(QStringLiteral("size=")))
            lines << line;
    return lines.mid(qMax(0, lines.size() - kFailureLines)).join(QLatin1Char('\n'));
}

void Recording::onRunEndedByItself()
{
    const FFmpegProcess *run = current->endedRun();
    const QString complaint = runComplaint();
    const bool diskFull = run->tail().contains(QStringLiteral("No space left on device")) ||
                          run->transcript().contains(QStringLiteral("No space left on device"));
    if (current->endedRunIsSound() && !run->crashed() && !run->didNotStart() && !diskFull) {
        // Its source went, or its server: the recording goes on, silent in
        // its place, once the server has said which.
        qInfo().noquote() << QStringLiteral("A sound run ended by itself:") << complaint;
        if (!serverLost && !failedSources.contains(current->endedRunSource()))
            failedSources << current->endedRunSource();
        sounds->check();
        return;
    }
    // What ffmpeg said is for the log: the user is told what happened.
    RecordingFailure failure{Failure::RunFailed, {}, complaint, false};
    qWarning().noquote() << QStringLiteral("A run ended by itself:") << complaint;
    if (run->didNotStart()) {
        failure = RecordingFailure{Failure::DidNotStart, {}, {}, false};
    } else if (run->crashed()) {
        // Killed from outside, ffmpeg says nothing; what it wrote stays on disk.
        failure = RecordingFailure{Failure::RunKilled, segmentFolder(), {}, false};
    } else if (diskFull) {
        failure = RecordingFailure{Failure::DiskFull, options.outputFolder, {}, true};
    }
    // The other runs end too; what they wrote stays for the next start to offer.
    current->stop(PictureFrame::now_us());
    fail(failure);
}
