#include "engine/dlgconcat.h"

#include "engine/joincommand.h"
#include "engine/qvideoconfig.h"
#include "engine/segmentfolder.h"
#include "platform/desktopgeometry.h"
#include "ui_dlgconcat.h"

#include <QDateTime>
#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <climits>

DlgConcat::DlgConcat(QVideoConfig *config, const QString &target, const QStringList &files,
                     QWidget *parent)
    : QDialog(parent), ui(std::make_unique<Ui::DlgConcat>())
{
    setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    setAttribute(Qt::WA_TranslucentBackground);
    ui->setupUi(this);
    QFile style(QStringLiteral(":/Resources/DlgConcat.css"));
    if (style.open(QIODevice::ReadOnly))
        setStyleSheet(QString::fromLatin1(style.readAll()));
    DesktopGeometry::centreOnMonitorOf(this, parent ? parent->window() : nullptr);
    setFixedSize(250, 100);
    ui->progressBar->setRange(0, 100);
    ui->progressBar->setValue(0);

    // A join that cannot start must not look like a saved file to the caller.
    m_errorText = tr("视频文件合并失败!");
    if (files.isEmpty())
        return;
    // Pieces without a picture are no part of the recording.
    const JoinCommand join(files);
    segments = join.segments();
    if (segments.isEmpty())
        return;
    targetPath = target;
    outputPath = config->outputPath() + QLatin1Char('/') + QFileInfo(target).fileName();
    if (!writeListFile(join.listText()))
        return;
    const FFmpegCommand command = join.command(listPath(), outputPath);
    if (runner.start(command) != FFmpegProcess::Success)
        return;
    m_errorText.clear();
    joining = true;
    connect(&runner, &FFmpegProcess::sig_readyRead, this, &DlgConcat::on_ReadyRead,
            Qt::QueuedConnection);
    connect(&runner, &FFmpegProcess::sig_finished, this, &DlgConcat::on_FinishFFmpeg,
            Qt::QueuedConnection);
}

DlgConcat::~DlgConcat() = default;

bool DlgConcat::writeListFile(const QString &text)
{
    QFile list(listPath());
    if (!list.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    list.write(text.toUtf8());
    for (const QString &segment : qAsConst(segments))
        totalBytes += QFileInfo(segment).size();
    return list.flush() && list.error() == QFileDevice::NoError;
}

int DlgConcat::exec()
{
    if (!joining)
        return Rejected;
    return QDialog::exec();
}

int DlgConcat::progressPercent(const QString &text, qint64 totalBytes)
{
    const int at = text.indexOf(QStringLiteral("size="));
    if (at < 0 || totalBytes <= 0)
        return -1;
    // A right-aligned field of eight characters; "512kB" in it reads as 0.
    const qint64 kB = text.mid(at + 5, 8).remove(QLatin1Char(' ')).toLongLong();
    // Below one kibibyte of input the kibibyte ratio would divide by zero.
    if (totalBytes < 1024)
        return int(qMin<qint64>(kB * 1024 * 100 / totalBytes, INT_MAX));
    return int(qMin<qint64>(kB * 100 / (totalBytes / 1024), INT_MAX));
}

void DlgConcat::on_ReadyRead(const QString &text)
{
    qDebug().noquote() << text;
    const int percent = progressPercent(text, totalBytes);
    if (percent >= 0)
        ui->progressBar->setValue(percent); // beyond 100 the bar keeps its value
}

void DlgConcat::on_FinishFFmpeg()
{
    if (!joining)
        return; // cancelled meanwhile
    joining = false;
    ui->progressBar->setValue(100);
    m_errorText.clear();
    const qint64 size = QFileInfo(outputPath).size();
    const bool good =
        runner.exitedCleanly() && size > 0 && double(size) >= double(totalBytes) * 0.5;
    QFile::remove(listPath());
    if (!good) {
        // The demuxer's complaint may come in a later block than the banner.
        m_errorText = runner.transcript();
        const int at = m_errorText.indexOf(QStringLiteral("[concat"));
        if (at >= 0)
            m_errorText = m_errorText.mid(at);
        // A half-written file must not sit under the final name, where it
        // would pass for the saved recording; the segments stay.
        QFile::remove(outputPath);
        accept();
        return;
    }
    QFile::rename(outputPath, targetPath);
    // A single segment has moved into the saved file, as a rename would.
    if (segments.size() == 1)
        QFile::remove(segments.first());
    // The sound and timing files beside the segments served only this join
    // (their sound is in the saved file now); the segments stay.
    for (const QString &segment : qAsConst(segments))
        for (const QString &file : SegmentTiming::companions(segment))
            QFile::remove(file);
    QString folder = listPath().replace(QLatin1Char('\\'), QLatin1Char('/'));
    folder.truncate(folder.lastIndexOf(QLatin1Char('/')));
    // Its time tells a later start that the segments before it were saved.
    QFile marker(folder + QLatin1Char('/') + SegmentFolder::markerName());
    if (marker.open(QIODevice::ReadWrite)) {
        marker.setFileTime(QDateTime::currentDateTime(), QFileDevice::FileModificationTime);
        marker.close();
    }
    accept();
}

void DlgConcat::reject()
{
    // Cancelled while joining: the half-written file must not stay behind
    // under the final name.
    if (joining) {
        joining = false;
        runner.stop();
        QFile::remove(outputPath);
        m_errorText = tr("视频文件合并已取消!");
    }
    QDialog::reject();
}

void DlgConcat::mousePressEvent(QMouseEvent *event)
{
    QDialog::mousePressEvent(event);
    dragger.press(this, event);
}

void DlgConcat::mouseMoveEvent(QMouseEvent *event)
{
    QDialog::mouseMoveEvent(event);
    dragger.move(this, event);
}

void DlgConcat::mouseReleaseEvent(QMouseEvent *event)
{
    QDialog::mouseReleaseEvent(event);
    dragger.release();
}
