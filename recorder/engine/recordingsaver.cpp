#include "engine/recordingsaver.h"

#include "engine/joincommand.h"
#include "engine/segmentfolder.h"
#include "engine/segmenttiming.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QRegularExpression>
#include <QThread>
#include <climits>
#include <memory>

RecordingSaver::RecordingSaver(const QString &folder, const QString &target,
                               const QStringList &files, QObject *parent)
    : QObject(parent), outputFolder(folder), targetPath(target), segments(files)
{
    connect(&runner, &FFmpegProcess::sig_readyRead, this, &RecordingSaver::onOutput,
            Qt::QueuedConnection);
    connect(&runner, &FFmpegProcess::sig_finished, this, &RecordingSaver::onJoinEnded,
            Qt::QueuedConnection);
}

RecordingSaver::Outcome RecordingSaver::start()
{
    if (segments.isEmpty())
        return m_outcome;
    m_outcome = Outcome::Running;
    // A recording cut short is measured by reading its files through, which
    // a slow disk or a busy machine makes long: beside the event loop.
    QPointer<RecordingSaver> self(this);
    QThread *reader = QThread::create([self, files = segments] {
        const auto join = std::make_shared<const JoinCommand>(files);
        QMetaObject::invokeMethod(qApp, [self, join] {
            if (self)
                self->startJoin(*join);
        });
    });
    connect(reader, &QThread::finished, reader, &QObject::deleteLater);
    reader->start();
    return m_outcome;
}

void RecordingSaver::startJoin(const JoinCommand &join)
{
    if (m_outcome != Outcome::Running)
        return; // cancelled meanwhile
    // Pieces without a picture are no part of the recording.
    joined = join.segments();
    if (joined.isEmpty()) {
        finish(Outcome::NotStarted);
        return;
    }
    outputPath = outputFolder + QLatin1Char('/') + QFileInfo(targetPath).fileName();
    if (!writeListFile(join.listText()) ||
        runner.start(join.command(listPath(), outputPath)) != FFmpegProcess::Success) {
        QFile::remove(listPath());
        finish(Outcome::NotStarted);
    }
}

bool RecordingSaver::writeListFile(const QString &text)
{
    QFile list(listPath());
    if (!list.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    list.write(text.toUtf8());
    for (const QString &segment : qAsConst(joined))
        totalBytes += QFileInfo(segment).size();
    return list.flush() && list.error() == QFileDevice::NoError;
}

QStringList RecordingSaver::keptSegments() const
{
    QStringList kept;
    for (const QString &segment : segments)
        if (QFileInfo::exists(segment))
            kept << segment;
    return kept;
}

int RecordingSaver::progressPercent(const QString &text, qint64 totalBytes)
{
    // The join's reports for programs ("-progress"): bytes written so far,
    // the last report of a block being the newest.
    static const QRegularExpression written(QStringLiteral("(?:^|\\n)total_size=(\\d+)"));
    QRegularExpressionMatch last;
    for (auto it = written.globalMatch(text); it.hasNext();)
        last = it.next();
    if (!last.hasMatch() || totalBytes <= 0)
        return -1;
    return int(qMin<qint64>(last.captured(1).toLongLong() * 100 / totalBytes, INT_MAX));
}

void RecordingSaver::onOutput(const QString &text)
{
    qDebug().noquote() << text;
    const int percent = progressPercent(text, totalBytes);
    if (percent >= 0)
        emit progress(percent);
}

void RecordingSaver::onJoinEnded()
{
    if (m_outcome != Outcome::Running)
        return; // cancelled meanwhile
    if (runner.didNotStart()) {
        QFile::remove(listPath());
        finish(Outcome::NotStarted);
        return;
    }
    const qint64 size = QFileInfo(outputPath).size();
    const bool good =
        runner.exitedCleanly() && size > 0 && double(size) >= double(totalBytes) * 0.5;
    QFile::remove(listPath());
    if (!good) {
        // The demuxer's complaint may come in a later block than the banner.
        m_complaint = runner.transcript();
        const int at = m_complaint.indexOf(QStringLiteral("[concat"));
        if (at >= 0)
            m_complaint = m_complaint.mid(at);
        // A half-written file must not sit under the final name, where it
        // would pass for the saved recording.
        QFile::remove(outputPath);
        finish(Outcome::Failed);
        return;
    }
    QFile::rename(outputPath, targetPath);
    tidyAfterSaving();
    finish(Outcome::Saved);
}

void RecordingSaver::tidyAfterSaving()
{
    // A single segment has moved into the saved file, as a rename would.
    if (joined.size() == 1)
        QFile::remove(joined.first());
    // The sound and timing files beside the segments served only this join
    // (their sound is in the saved file now); the segments stay.
    for (const QString &segment : qAsConst(joined))
        for (const QString &file : SegmentTiming::companions(segment))
            QFile::remove(file);
    // A later start offers every recording the marker does not name.
    if (!SegmentFolder::markSaved(QFileInfo(listPath()).path(), segments))
        qWarning().noquote() << "Could not mark as saved:" << segments.join(QLatin1String(", "));
}

void RecordingSaver::cancel()
{
    if (m_outcome != Outcome::Running)
        return;
    // The half-written file goes anyway: nothing to end politely. Before
    // the join there is nothing written yet.
    if (!joined.isEmpty()) {
        runner.abort();
        QFile::remove(outputPath);
        QFile::remove(listPath());
    }
    finish(Outcome::Cancelled);
}

void RecordingSaver::finish(Outcome outcome)
{
    m_outcome = outcome;
    emit progress(100);
    emit finished(outcome);
}
