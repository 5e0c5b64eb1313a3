#pragma once

#include "engine/capturecommand.h"
#include "support/recordingdriver.h"
#include "windows/screenfloating.h"

#include <QApplication>
#include <QRect>
#include <QString>
#include <QWidget>
#include <memory>

// The recording bar in the test's own process, on the real X server and
// the real ffmpeg, with what the fault tests look at from outside.
namespace RecordingBar
{

using RecordingDriver::kSlow_ms;

// The shown top-level window of the kind (the bar, the notice), or none.
template <typename Window> Window *shown()
{
    for (QWidget *widget : QApplication::topLevelWidgets())
        if (auto *window = qobject_cast<Window *>(widget); window && window->isVisible())
            return window;
    return nullptr;
}

// A bar for a small area, writing under outputFolder.
std::unique_ptr<ScreenFloating> make(const QString &outputFolder, int audioType, int format = 0,
                                     const QRect &area = QRect(100, 100, 160, 120));
// The settings of a returning user who records the microphone into
// outputFolder, with the system-sound device on the sound server and the
// built recorder as the elevated relaunch; false when the device would not load.
bool settleReturningUser(const QString &outputFolder);

// Starts or continues the bar's recording and waits for its first frame;
// false with the error text in *error when it did not.
bool begin(ScreenFloating &bar, QString *error);
// Pauses (or stops) the bar's recording and waits until paused (or done).
bool pause(ScreenFloating &bar);
bool stop(ScreenFloating &bar, QStringList *segments);

// The ffmpeg capturing for this process, or 0.
qint64 capturingFfmpeg();

// What a full decode of the file complains about (empty: it decodes cleanly).
QString decodeErrors(const QString &path);

// Runs the capture's command with the screen replaced by frames of a
// generated picture (an ffmpeg lavfi source); false with what ffmpeg said
// when it failed or the file does not decode cleanly.
bool recordTestPicture(const CaptureCommand &capture, const QString &file, QString *said,
                       const QString &source = QStringLiteral("testsrc=size=160x120:rate=15"),
                       int frames = 5);

// A clip of a generated picture written as the recorder writes segments:
// in one-second fragments. False when ffmpeg failed.
bool writeSegment(const QString &path, int seconds);

} // namespace RecordingBar
