/*
 * Turns what a recording reports, a failure or the notices gathered while it runs, into translated
 * sentences for the user. A single notice becomes a sentence for immediate display, while the
 * whole list becomes a summary in which a silence and its end merge into one line. Positions
 * arrive in microseconds and are written as clock times. Nothing is stored here: a text depends
 * only on the arguments and the installed translation.
 */
#include "windows/recordingtexts.h"

#include <QDir>
#include <QStringList>

namespace
{

// Whole seconds, the rest cut off: 3,725,900,000 µs gives 3725 s, so 01:02:05. Two digits are a
// minimum: 100 hours show as 100:00:00.
QString clockText(qint64 duration_us)
{
    const qint64 seconds = duration_us / 1000000;
    return QStringLiteral("%1:%2:%3")
        .arg(seconds / 3600, 2, 10, QLatin1Char('0'))
        .arg(seconds % 3600 / 60, 2, 10, QLatin1Char('0'))
        .arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

} // namespace

QString RecordingTexts::sourceName(SoundSource source)
{
    return source == SoundSource::System ? tr("系统声音") : tr("麦克风");
}

QString RecordingTexts::sourceText(SoundSource source, const QString &device)
{
    // Both values go into one arg call, which replaces in a single pass: a device name that itself
    // contains %1 stays as it is.
    return tr("%1“%2”").arg(sourceName(source), device);
}

QString RecordingTexts::failure(const RecordingFailure &failure)
{
    using Kind = RecordingFailure::Kind;
    const QString folder = QDir::toNativeSeparators(failure.folder);
    switch (failure.kind) {
    case Kind::None:
        return QString();
    case Kind::ListingFailed:
        return tr("获取本地音频设备失败!");
    case Kind::NoSoundServer:
        return tr("获取本地音频设备失败!\n没有声音服务应答（PulseAudio 或 "
                  "PipeWire 未运行），无法录制声音。");
    case Kind::SystemSoundMissing:
        return tr("声音服务中没有系统声音设备“virtual-audio-capturer”，"
                  "无法录制系统声音。");
    case Kind::FolderUnusable:
        return tr("无法写入视频文件夹，请选择其他文件夹：\n%1").arg(folder);
    case Kind::DiskFull:
        // During a recording there are parts already on disk to tell of; otherwise the advice is
        // only to clear the disk or change the folder.
        if (failure.whileRecording)
            return tr("磁盘已满，录像已停止。\n视频文件夹：%1\n已录制的部分保留在该文件夹"
                      "的 TVX_TEMP 中，清理磁盘后重新打开软件即可保存。")
                .arg(folder);
        return tr("视频文件夹所在磁盘空间不足，请清理磁盘或选择其他文件夹：\n%1").arg(folder);
    case Kind::NoPicture:
        return tr("无法获取屏幕画面!\n%1").arg(failure.detail);
    case Kind::DidNotStart:
        return tr("启动录像程序失败!");
    case Kind::AlreadyEnded:
        return tr("录像已结束!");
    case Kind::DidNotEnd:
        return tr("录像异常!");
    case Kind::RunFailed:
        // What ffmpeg said is in the log; its words mean nothing to a user.
        return tr("录像异常!");
    case Kind::RunKilled:
        return tr("录像程序意外结束，已录制的视频片段保存在：\n%1").arg(folder);
    }
    // The switch has no default, so a compiler that checks enum switches can point out an
    // unhandled kind; such a kind yields a null string.
    return QString();
}

QString RecordingTexts::notice(const RecordingNotice &notice)
{
    const QString at = clockText(notice.at_us);
    switch (notice.kind) {
    case RecordingNotice::Kind::SourceLost:
        return tr("录制到 %1 时%2已断开，之后的录像中没有它的声音。")
            .arg(at, sourceText(notice.source, notice.device));
    case RecordingNotice::Kind::SourceBack:
        return tr("录制到 %1 时%2已重新接入，之后的录像中又有它的声音。")
            .arg(at, sourceText(notice.source, notice.device));
    case RecordingNotice::Kind::FolderLost:
        // One decimal of a second: 2,540,000 µs reads as 2.5.
        return tr("录制到 %1 时视频文件夹被删除，此前录制的 %2 秒随之丢失；"
                  "文件夹已重新创建，之后的录像照常保存。")
            .arg(at)
            .arg(QString::number(double(notice.lost_us) / 1e6, 'f', 1));
    case RecordingNotice::Kind::ShareEnded:
        return tr("录制到 %1 时桌面停止了共享屏幕，录像到此结束，此前的录像照常保存。").arg(at);
    case RecordingNotice::Kind::AreaOffScreen:
        return tr("录制到 %1 时录制区域已不在屏幕上（屏幕分辨率改变或显示器被移除），"
                  "录像到此结束，此前的录像照常保存。")
            .arg(at);
    case RecordingNotice::Kind::PictureFailing:
        return tr("录制到 %1 时无法再获取屏幕画面，录像到此结束，此前的录像照常保存。").arg(at);
    case RecordingNotice::Kind::ServerLost:
        return tr("录制到 %1 时声音服务停止了，之后的录像中没有声音，直到它恢复。").arg(at);
    case RecordingNotice::Kind::ServerBack:
        return tr("录制到 %1 时声音服务已恢复，之后的录像中又有声音。").arg(at);
    case RecordingNotice::Kind::SourceSilent:
        return tr("%1从 %2 起一直没有声音：请检查它是否被静音、音量是否太小，"
                  "以及系统声音设置中选择的设备。")
            .arg(sourceName(notice.source), at);
    case RecordingNotice::Kind::SourceHeard:
        return tr("录制到 %1 时又听到了%2的声音。").arg(at, sourceName(notice.source));
    case RecordingNotice::Kind::NothingPlaying:
        return tr("电脑暂时没有播放声音，系统声音在有声音播放时才会录到。");
    }
    return QString();
}

// told must be the index of a SourceSilent entry. The search runs forward to the first SourceHeard
// of the same source: a microphone silent at 10 s and heard at 25 s gives 00:00:10 to 00:00:25,
// even if the system sound was heard in between.
QString RecordingTexts::silence(const QList<RecordingNotice> &notices, int told, bool ended)
{
    const RecordingNotice &silent = notices.at(told);
    const QString from = clockText(silent.at_us);
    for (int i = told + 1; i < notices.size(); ++i)
        if (notices.at(i).kind == RecordingNotice::Kind::SourceHeard &&
            notices.at(i).source == silent.source)
            return tr("%1从 %2 到 %3 没有声音。")
                .arg(sourceName(silent.source), from, clockText(notices.at(i).at_us));
    // No end was found: ended chooses between silent to the end and silent so far.
    return ended ? tr("%1从 %2 到结束一直没有声音。").arg(sourceName(silent.source), from)
                 : tr("%1从 %2 起一直没有声音。").arg(sourceName(silent.source), from);
}

QString RecordingTexts::notices(const QList<RecordingNotice> &notices, bool ended)
{
    QStringList lines;
    for (int i = 0; i < notices.size(); ++i) {
        switch (notices.at(i).kind) {
        case RecordingNotice::Kind::SourceSilent:
            lines << silence(notices, i, ended);
            break;
        // The line of a silence already tells when its sound returned, so a line here would repeat
        // it.
        case RecordingNotice::Kind::SourceHeard:
        case RecordingNotice::Kind::NothingPlaying:
            break;
        default:
            lines << RecordingTexts::notice(notices.at(i));
        }
    }
    return lines.join(QLatin1Char('\n'));
}
