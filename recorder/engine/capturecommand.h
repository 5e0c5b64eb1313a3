#pragma once

#include "engine/ffmpegcommand.h"
#include "engine/recordingoptions.h"

#include <QRect>

// The two command profiles: the Windows one is kept as the exact command text
// of the Windows build; the Linux one is what runs here.
enum class CaptureProfile { Windows, Linux };

// The sound sources of one recording, in the order their runs start.
enum class SoundSource { System, Microphone };

// Builds the ffmpeg commands of one recorded segment from the bar's options.
// The Windows profile is one command per segment, sound and picture together.
// Here the picture and each sound source are separate runs: a sound device
// that opens slowly or delivers in lumps then costs silence, never picture.
// Shared options (rates, codecs, watermark) come from one place for both.
class CaptureCommand
{
public:
    explicit CaptureCommand(CaptureProfile profile = CaptureProfile::Linux) : m_profile(profile) {}

    SoundChoice sound = SoundChoice::Both;
    Quality quality = Quality::Recommended;
    // Empty (width or height 0 or less): the whole screen.
    QRect region;
    // As the device listing names it (the Windows listing keeps its quotes).
    QString micName;
    // Null: no watermark.
    const QWaterMark *watermark = nullptr;
    // The picture a picture watermark overlays; empty: "water.png" in
    // ffmpeg's working folder, as the Windows profile reads it.
    QString watermarkPicture;

    // The one command of the Windows profile.
    FFmpegCommand build(const QString &outputFile) const;
    // The picture run reads the recorder's frames from this descriptor.
    static constexpr int kPictureInputFd = 3;
    // The Linux runs: the picture alone, and one per sound source, which
    // writes plain samples for the join to align and encode when the track
    // encoded while recording cannot serve.
    FFmpegCommand pictureCommand(const QString &outputFile) const;
    // With lineUp, the run also writes its samples lined up by their
    // timestamps (stereo, 16 bits, at the saved file's rate) to descriptor
    // kSoundOutputFd, for the sound track encoded while recording.
    FFmpegCommand soundCommand(SoundSource source, const QString &outputFile,
                               bool lineUp = false) const;
    static constexpr int kSoundOutputFd = 4;
    // The run that encodes the sound track, reading it from kSoundTrackInputFd.
    static FFmpegCommand soundTrackCommand(int rate, int kbps, const QString &outputFile);
    static constexpr int kSoundTrackInputFd = 5;
    // How a sound run's samples are lined up by their timestamps (the join
    // does the same to the runs' files): silence where a device skipped,
    // samples dropped where it ran ahead, never stretched.
    static QString lineUpFilter(int rate);
    // The sources recorded with these options (the microphone only when the
    // listing found one).
    QList<SoundSource> soundSources() const;
    QString deviceOf(SoundSource source) const;
    static QString sourceName(SoundSource source);

    // The sound the saved file carries: sample rate and bitrate in kbit/s.
    int audioRate() const;
    int audioKbps() const;
    // As ffmpeg takes it ("29.97", "15").
    QString frameRate() const;
    // The -vf value, or empty for no watermark.
    QString watermarkFilter() const;

    // The one-line Windows command text: every argument as the Windows build writes
    // it, the output file always in double quotes.
    static QString windowsCommandLine(const FFmpegCommand &command);
    // The text as drawtext shows it literally inside text='...'.
    static QString drawtextQuoted(const QString &text);
    // Region rule of the recorder: odd sizes lose one pixel (libx264 refuses them).
    static QRect evenRegion(const QRect &region);

private:
    QStringList windowsSoundInputs(int *count) const;
    QStringList videoInput() const;
    QStringList videoEncoding() const;

    CaptureProfile m_profile;
};
