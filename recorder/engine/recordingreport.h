#pragma once

#include "engine/capturecommand.h"

#include <QMetaType>
#include <QObject>
#include <QString>

// Why a recording failed, with what a window needs to say so in its words.
struct RecordingFailure {
    Q_GADGET
public:
    enum class Kind {
        None,
        ListingFailed,      // the sound devices could not be listed (ffmpeg did not run)
        NoSoundServer,      // sound was asked for and no sound server answers
        SystemSoundMissing, // the system-sound source is not on the sound server
        FolderUnusable,     // the segment folder cannot be written
        DiskFull,
        NoPicture,    // the screen could not be taken: detail says why
        DidNotStart,  // ffmpeg did not start
        AlreadyEnded, // pause or stop found the run already ended
        DidNotEnd,    // a run would not end
        RunFailed,    // a run ended by itself: detail is what ffmpeg said
        RunKilled,    // a run was killed from outside
    };
    Q_ENUM(Kind)

    Kind kind = Kind::None;
    // FolderUnusable and DiskFull: the output folder; RunKilled: the
    // segment folder, where what was recorded stays.
    QString folder;
    // NoPicture: why; RunFailed: the end of what ffmpeg said, for the log.
    QString detail;
    // DiskFull: the disk filled while recording, which kept what it had.
    bool whileRecording = false;
};

// What a recording lost, or got back, while it went on.
struct RecordingNotice {
    enum class Kind {
        SourceLost,     // a sound source went: silence in its place from then on
        SourceBack,     // it came back
        FolderLost,     // the segment folder was removed, and made again
        ShareEnded,     // the desktop stopped sharing its screen: the recording ends
        AreaOffScreen,  // the area left the screen (a smaller mode, a monitor gone): it ends
        PictureFailing, // the screen kept refusing its picture: it ends
        ServerLost,     // the sound server went: silence from then on
        ServerBack,     // it came back: the sources it offers are recorded again
        SourceSilent,   // the microphone has stayed silent since at_us (told at once)
        SourceHeard,    // and is heard again from at_us
        NothingPlaying, // the system sound was silent through the start
    };

    Kind kind = Kind::ShareEnded;
    // The recorded time when it happened.
    qint64 at_us = 0;
    // The source, and its device for SourceLost and SourceBack.
    SoundSource source = SoundSource::System;
    QString device;
    // FolderLost: the recorded time that went with the folder.
    qint64 lost_us = 0;
};

Q_DECLARE_METATYPE(RecordingFailure)
Q_DECLARE_METATYPE(RecordingNotice)
