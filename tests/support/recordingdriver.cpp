/*
 * Turns the recording's asynchronous steps into calls that return once the step is answered or
 * kSlow_ms has passed. Each function asks for its step and then runs the event loop while it
 * watches the state or a signal spy.
 */
#include "support/recordingdriver.h"

#include "engine/audiodevicelisting.h"
#include "windows/recordingtexts.h"

#include <QSignalSpy>
#include <QTest>

namespace RecordingDriver
{

bool begin(Recording &recording, QString *error)
{
    // The spy exists before the start, so a failure signalled within that very call is caught too.
    QSignalSpy failed(&recording, &Recording::failed);
    if (recording.state() == Recording::State::Paused)
        recording.resume();
    else // as the bar does: without sound nothing waits for the listing
        recording.start(recording.options.recordsSound() ? AudioDeviceListing::run()
                                                         : AudioDeviceListing(QString()));
    // A failure ends the wait early; with neither a recording nor a failure in time, the message
    // is "no first frame".
    const bool answered = QTest::qWaitFor(
        [&] { return recording.state() == Recording::State::Recording || !failed.isEmpty(); },
        kSlow_ms);
    if (answered && failed.isEmpty())
        return true;
    *error = failed.isEmpty()
                 ? QStringLiteral("no first frame")
                 : RecordingTexts::failure(failed.first().first().value<RecordingFailure>());
    return false;
}

bool pause(Recording &recording)
{
    recording.pause();
    return QTest::qWaitFor([&] { return recording.state() == Recording::State::Paused; }, kSlow_ms);
}

bool stop(Recording &recording, QStringList *segments)
{
    // Set up before stop(), which may already emit the signal.
    QSignalSpy finished(&recording, &Recording::finished);
    recording.stop();
    if (!QTest::qWaitFor([&] { return !finished.isEmpty(); }, kSlow_ms))
        return false;
    *segments = finished.first().first().toStringList();
    return true;
}

} // namespace RecordingDriver
