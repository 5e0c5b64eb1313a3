/*
 * Mixes the sound from the runs' pipes into one stream while recording and feeds it to an encoder
 * process. The owner's calls change the plan and the pieces under m_mutex and wake a thread, whose
 * run() loop reads the pipes, mixes into m_out what is due, drops what is no longer needed and
 * writes m_out to the encoder. A segment must be added before its id is used elsewhere, and begun
 * before it is ended. finish() compares the plan with the recording's segments, and
 * onEncoderEnded() then keeps or removes the file. After fail() nothing more is mixed, but the
 * pipes are still drained.
 */
#include "engine/soundtrack.h"

#include "engine/ffmpegprocess.h"
#include "engine/pictureframe.h"
#include "engine/soundmeter.h"

#include <QDebug>
#include <QFile>
#include <QTimer>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

namespace
{
// While a segment's length is not known, its last half second stays unwritten:
// the stop may come before it, and the picture's last slot decides the length.
constexpr double kHold_s = 0.5;
// A segment not yet started keeps this much of its runs' sound: its start is
// the key's moment, later than anything already delivered.
constexpr double kKeepBeforeStart_s = 3.0;
// More than this waiting for the encoder, or in one run, and the track gives up
// (the runs' own files still hold the sound).
constexpr double kMostBuffered_s = 30.0;
// A finished recording waits this long for its track, then is joined as before.
constexpr int kFinishDeadline_ms = 5000;
// At 48000 Hz, stereo, 16 bits (192000 bytes a second) this holds about 5.5 s of sound. The system
// may refuse the size; the pipe then keeps its own, and more waits in m_out.
constexpr int kPipeBytes = 1024 * 1024;
constexpr int kChannels = 2;

void setNonBlocking(int fd)
{
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
}
} // namespace

SoundTrack::SoundTrack(QObject *parent) : QObject(parent)
{
    m_wake = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    // The thread sleeps in poll() and needs this descriptor to be woken, so without it no thread
    // starts and the track counts as failed.
    if (m_wake < 0) {
        m_failed = true;
        return;
    }
    m_thread = std::thread(&SoundTrack::run, this);
}

SoundTrack::~SoundTrack()
{
    // The thread must have ended before the descriptors it polls are closed; after the join
    // nothing else touches them, so no lock is needed.
    m_quit = true;
    wake();
    if (m_thread.joinable())
        m_thread.join();
    for (auto &each : m_pieces)
        for (auto &entry : each.second.runs)
            if (entry.second.fd >= 0)
                ::close(entry.second.fd);
    if (m_encoderFd >= 0)
        ::close(m_encoderFd);
    if (m_wake >= 0)
        ::close(m_wake);
    if (m_encoder)
        m_encoder->abort();
}

void SoundTrack::wake()
{
    // Wakes add up in the eventfd's counter, and one read by the thread clears them all, so calls
    // in quick succession cost a single pass.
    if (m_wake >= 0)
        (void)eventfd_write(m_wake, 1);
}

SoundTrack::Piece *SoundTrack::piece(SoundPlan::Id segment)
{
    // Under the lock.
    const auto found = m_pieces.find(segment);
    return found == m_pieces.end() ? nullptr : &found->second;
}

SoundPlan::Id SoundTrack::addSegment(const QString &file)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const SoundPlan::Id id = m_plan.add(file);
    // Creates the empty piece, so that addRun() and beginSegment() find it. Plan and pieces gain
    // the id under the same lock, and produce() relies on that.
    m_pieces[id];
    return id;
}

void SoundTrack::addRun(SoundPlan::Id segment, SoundSource source, int fd, int rate)
{
    // Before the thread can see it: run() reads until EAGAIN while holding the lock, and a
    // blocking descriptor would stall every caller there.
    setNonBlocking(fd);
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Takes ownership of fd in either case. The piece may be gone already, when its segment
        // was discarded and forgetDrained() erased it; the descriptor is then closed here.
        Piece *added = piece(segment);
        if (!added) {
            ::close(fd);
            return;
        }
        // A second run for the same source replaces the first, including samples not yet mixed;
        // its positions start anew.
        Run &run = added->runs[source];
        if (run.fd >= 0)
            ::close(run.fd);
        run = Run();
        run.fd = fd;
        run.rate = rate;
    }
    wake();
}

void SoundTrack::setSoundStart(SoundPlan::Id segment, SoundSource source, double start_s)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // produceFor() holds a segment back until each source with a live run has its start, so
        // this call can be what lets the mixing go on.
        m_plan.setSoundStart(segment, source, start_s);
    }
    wake();
}

void SoundTrack::beginSegment(SoundPlan::Id segment, qint64 moment_us,
                              const CaptureCommand &command)
{
    bool first = false;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        Piece *begun = piece(segment);
        // A second begin would place the segment twice and move its moment, so it is ignored.
        if (!begun || begun->begun)
            return;
        begun->begun = true;
        // Until the segment has ended, this moment and the clock tell how much of it is due;
        // endSegment() checks it against the real start.
        begun->picture_us = moment_us;
        m_plan.place(segment, double(moment_us) / 1e6, command.soundSources(), command.audioRate(),
                     command.audioKbps());
        // The track is named after the first, also once that has gone.
        first = m_first.isEmpty();
        if (first)
            m_first = m_plan.segment(segment)->file;
        else if (command.audioRate() != m_plan.rate())
            fail("the sound rate changed between segments");
    }
    // Outside the block above, because startEncoder() takes the same mutex, which is not
    // recursive.
    if (first)
        startEncoder(command.audioRate(), command.audioKbps());
    wake();
}

void SoundTrack::endSegment(SoundPlan::Id segment, const SegmentTiming &timing)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        Piece *ended = piece(segment);
        if (!ended || !ended->begun || ended->ended)
            return;
        ended->ended = true;
        // Must come before the checks below: m_plan.offset() then answers from the final timing,
        // to be compared with the offsets already mixed by.
        m_plan.setEnded(segment, timing);
        const double pictureStart = double(ended->picture_us) / 1e6;
        // Sound already mixed cannot be shifted any more, so the start may differ by half a sample
        // at most: about 10 microseconds at 48000 Hz.
        if (timing.frames <= 0)
            fail("the picture run did not end cleanly");
        else if (std::abs(timing.pictureStart - pictureStart) * m_plan.rate() > 0.5)
            fail("the picture started later than its key");
        // Sources not mixed yet have no entry here and may still change freely. One sample of
        // difference is accepted as rounding.
        for (const auto &used : ended->shift)
            if (std::abs(m_plan.offset(segment, used.first) - used.second) > 1)
                fail("a sound start changed after it was used");
    }
    wake();
}

void SoundTrack::discardSegment(SoundPlan::Id segment)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        Piece *gone = piece(segment);
        if (!gone)
            return;
        gone->discarded = true;
        // Sound of a begun segment may already be with the encoder and cannot be taken back. A
        // standby has given nothing to the mix, so the track goes on without it.
        if (gone->begun)
            fail("a segment went");
        m_plan.remove(segment);
    }
    wake();
}

void SoundTrack::fail(const char *why)
{
    // Under the lock.
    if (!m_failed)
        qInfo("Sound track: %s; the sound is joined from the runs' files", why);
    // Nothing here sets this back. On its next pass the thread stops mixing, throws away what the
    // runs deliver and closes the encoder's input, which lets the encoder end.
    m_failed = true;
    m_out.clear();
}

void SoundTrack::startEncoder(int rate, int kbps)
{
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0) {
        std::lock_guard<std::mutex> lock(m_mutex);
        fail("no pipe to the encoder");
        return;
    }
    // An encoder that dies must cost a write error, not the recorder.
    std::signal(SIGPIPE, SIG_IGN);
    (void)fcntl(ends[1], F_SETPIPE_SZ, kPipeBytes);
    // Only the write end, so that writeOut() never blocks under the lock; the encoder's end is
    // separate and still waits for data.
    setNonBlocking(ends[1]);
    m_encoder = std::make_unique<FFmpegProcess>();
    m_encoder->setLowPriority(true);
    m_encoder->passDescriptor(ends[0], CaptureCommand::kSoundTrackInputFd);
    // Encodes to the part path; the file gets its final name in onEncoderEnded(), once it is known
    // to be whole.
    const int code = m_encoder->start(
        CaptureCommand::soundTrackCommand(rate, kbps, SegmentTiming::trackPartPath(m_first)));
    ::close(ends[0]);
    connect(m_encoder.get(), &FFmpegProcess::sig_finished, this, &SoundTrack::onEncoderEnded,
            Qt::QueuedConnection);
    std::lock_guard<std::mutex> lock(m_mutex);
    if (code != FFmpegProcess::Success) {
        ::close(ends[1]);
        fail("the encoder did not start");
        return;
    }
    // Until this is set, writeOut() returns at once and mixed sound gathers in m_out. If the track
    // has failed meanwhile, the next writeOut() closes it again.
    m_encoderFd = ends[1];
}

void SoundTrack::finish(const QStringList &segments)
{
    if (m_finishing)
        return;
    bool reportNow = false;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Also lets produce() set m_allWritten: before the finish another segment could follow, so
        // the encoder's input has to stay open.
        m_finishing = true;
        if (!m_failed && !checkAgainst(segments))
            fail("its segments are not the recording's");
        // With no encoder, or one that has already ended, no later signal would report the result,
        // so it is done right here.
        reportNow = !m_encoder || !m_encoder->isRunning();
    }
    wake();
    if (reportNow) {
        onEncoderEnded();
        return;
    }
    QTimer::singleShot(kFinishDeadline_ms, this, [this] {
        if (m_reported)
            return;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            fail("it was not written in time");
        }
        m_encoder->abort(); // its end reports
    });
}

bool SoundTrack::checkAgainst(const QStringList &segments) const
{
    // Under the lock: the plan the join would make of the runs' files. Not
    // measured: a segment whose timing lost its frames (a full disk) would
    // be read through on the window's thread, and the track cannot serve it.
    return m_plan.hasSources() && m_plan.sameSegments(SoundPlan::ofRuns(segments, false));
}

void SoundTrack::onEncoderEnded()
{
    if (!m_finishing || m_reported)
        return; // told at the finish
    m_reported = true;
    bool usable = false;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // A clean exit alone is not enough: after a failure the encoder's input is closed early,
        // and it may end cleanly with a track that is too short.
        usable = !m_failed && m_allWritten && m_encoder && m_encoder->exitedCleanly();
    }
    const QString part = SegmentTiming::trackPartPath(m_first);
    if (usable) {
        // QFile::rename() does not replace an existing file, so an older track must go first.
        QFile::remove(SegmentTiming::trackPath(m_first));
        std::lock_guard<std::mutex> lock(m_mutex);
        usable = QFile::rename(part, SegmentTiming::trackPath(m_first)) &&
                 m_plan.save(SegmentTiming::trackPlanPath(m_first));
        if (usable)
            qInfo("Sound track: encoded while recording, %d segment(s); saving copies it",
                  int(m_plan.order().size()));
    }
    // Track and plan are kept together or not at all: if just the plan could not be saved, the
    // renamed track is removed too.
    if (!usable && !m_first.isEmpty()) {
        QFile::remove(part);
        QFile::remove(SegmentTiming::trackPath(m_first));
        QFile::remove(SegmentTiming::trackPlanPath(m_first));
    }
    // Queued, so that the signal comes after finish() has returned, even when the result was known
    // at once.
    QMetaObject::invokeMethod(
        this, [this, usable] { emit finished(usable); }, Qt::QueuedConnection);
}

void SoundTrack::run()
{
    std::vector<char> chunk(64 * 1024);
    for (;;) {
        // The wake descriptor is always entry 0, so polled[i] belongs to waits[i + 1]. The
        // encoder, if waited for, comes last and needs no entry in polled.
        std::vector<pollfd> waits{{m_wake, POLLIN, 0}};
        std::vector<std::pair<SoundSource, Run *>> polled;
        {
            // The Run pointers outlive this lock because just this thread erases pieces, in
            // forgetDrained() at the end of a pass. addRun() may swap a descriptor meanwhile; the
            // read below then uses the new one and at worst gets EAGAIN.
            std::lock_guard<std::mutex> lock(m_mutex);
            for (auto &each : m_pieces)
                for (auto &entry : each.second.runs)
                    if (entry.second.fd >= 0) {
                        waits.push_back({entry.second.fd, POLLIN, 0});
                        polled.emplace_back(entry.first, &entry.second);
                    }
            // Only with something to write: an idle pipe has room nearly always, and poll() would
            // return at once again and again.
            if (m_encoderFd >= 0 && !m_out.empty())
                waits.push_back({m_encoderFd, POLLOUT, 0});
        }
        // Held-back sound becomes due with time, not only with new samples.
        if (poll(waits.data(), nfds_t(waits.size()), 50) < 0 && errno != EINTR)
            break;
        if (m_quit)
            break;
        if (waits[0].revents & POLLIN) {
            // Resets the counter; left unread, it would keep every later poll() from sleeping.
            eventfd_t ignored;
            (void)eventfd_read(m_wake, &ignored);
        }
        std::lock_guard<std::mutex> lock(m_mutex);
        for (size_t i = 0; i < polled.size(); ++i) {
            if (!(waits[i + 1].revents & (POLLIN | POLLHUP | POLLERR)))
                continue;
            Run &run = *polled[i].second;
            for (;;) {
                const ssize_t n = ::read(run.fd, chunk.data(), chunk.size());
                if (n > 0) {
                    run.partial.append(chunk.data(), int(n));
                    continue;
                }
                // The end of the stream reads as 0 and so counts as an end below, like any error
                // but EINTR and EAGAIN. Samples already read stay and are still mixed.
                const int failure = n < 0 ? errno : 0;
                if (failure == EINTR)
                    continue;
                if (failure != EAGAIN) { // the run has ended
                    ::close(run.fd);
                    run.fd = -1;
                    run.ended = true;
                }
                break;
            }
            // A read may stop inside a frame: of 10 bytes, 8 become two stereo frames (4 samples)
            // and 2 stay in partial. Without this, left and right could change places.
            const int frameBytes = kChannels * int(sizeof(qint16));
            const int whole = run.partial.size() / frameBytes * frameBytes;
            const auto *from = reinterpret_cast<const qint16 *>(run.partial.constData());
            run.samples.insert(run.samples.end(), from, from + whole / int(sizeof(qint16)));
            if (m_meter)
                m_meter->feed(polled[i].first, from, size_t(whole / frameBytes), run.rate);
            run.partial.remove(0, whole);
        }
        // The order matters: mixing comes before dropping, and writing last, so that fresh sound
        // leaves in the same pass. Dropping goes on after a failure, or the runs' samples would
        // pile up.
        if (!m_failed)
            produce();
        dropOld();
        forgetDrained();
        writeOut();
    }
}

void SoundTrack::produce()
{
    // Under the lock: the begun pieces in order, each once the one before is whole.
    bool whole = true;
    for (SoundPlan::Id id : m_plan.order()) {
        // Never null: a piece is erased only after discardSegment() has taken its id out of the
        // plan.
        Piece &each = *piece(id);
        const qint64 total = m_plan.length(id);
        if (total >= 0 && each.written >= total)
            continue;
        whole = false;
        // The next segment's sound must follow this one's last sample, so the loop stops while
        // this one waits for a source, has no known length, or is not filled up to it.
        if (!produceFor(id, each) || m_plan.length(id) < 0 || each.written < m_plan.length(id))
            break;
        whole = true;
    }
    m_allWritten = whole && m_finishing;
}

bool SoundTrack::produceFor(SoundPlan::Id id, Piece &piece)
{
    const qint64 total = m_plan.length(id);
    qint64 limit = total;
    // At 48000 Hz, 2.0 s after the picture's start, this gives (2.0 - 0.5) * 48000 = 72000
    // samples; in the first half second it is 0.
    if (limit < 0)
        limit = std::max<qint64>(
            0, std::llround((double(PictureFrame::now_us() - piece.picture_us) / 1e6 - kHold_s) *
                            m_plan.rate()));
    std::vector<Run *> runs;
    std::vector<qint64> shifts;
    for (SoundSource source : m_plan.segment(id)->sources) {
        auto found = piece.runs.find(source);
        if (found == piece.runs.end()) {
            if (total < 0)
                return false; // its run is yet to come
            continue;         // it never came: silence, which the check at the finish refuses
        }
        Run &run = found->second;
        if (!piece.shift.count(source)) {
            // A run that ended without its start ever being known is not waited for; it is mixed
            // with whatever offset the plan gives.
            if (!m_plan.knowsSoundStart(id, source) && !run.ended)
                return false; // the offset is not known yet
            // Fixed at first use, so that all of a segment is mixed by one offset even if the
            // plan's value moves; endSegment() compares the two.
            piece.shift[source] = m_plan.offset(id, source);
        }
        const qint64 shift = piece.shift[source];
        // A live run limits the mix to what it has delivered. An ended one does not, and where it
        // has no samples the mix gets silence.
        if (!run.ended)
            limit = std::min(limit, run.available() + shift);
        runs.push_back(&run);
        shifts.push_back(shift);
    }
    // True means that no source is being waited for, not that samples were added; produce() looks
    // at written for that.
    if (limit <= piece.written)
        return true;
    const size_t at = m_out.size();
    m_out.resize(at + size_t(limit - piece.written) * kChannels);
    qint16 *out = m_out.data() + at;
    const double weight = m_plan.weight(id);
    for (qint64 j = piece.written; j < limit; ++j) {
        // Summed as int, since two samples of 30000 make 60000, too much for 16 bits; a weight of
        // 0.5 brings that back to 30000.
        int sums[kChannels] = {0, 0};
        for (size_t r = 0; r < runs.size(); ++r) {
            const Run &run = *runs[r];
            // From the segment's time to the run's: with a shift of 2400, sample 2400 of the
            // segment is the run's sample 0 and those before are silent. With -1200, the segment
            // begins at the run's sample 1200.
            const qint64 n = j - shifts[r];
            if (n < run.base || n >= run.available())
                continue;
            // base is the run's index of the oldest sample kept, and head is where that sample
            // lies in the storage, counted in frames.
            const qint16 *frame =
                run.samples.data() + (run.head + size_t(n - run.base)) * kChannels;
            for (int c = 0; c < kChannels; ++c)
                sums[c] += frame[c];
        }
        for (int c = 0; c < kChannels; ++c)
            *out++ = qint16(sums[c] * weight);
    }
    piece.written = limit;
    for (size_t r = 0; r < runs.size(); ++r) {
        Run &run = *runs[r];
        // With 72000 written and a shift of 2400, the run is used up to its sample 69600. A run
        // whose sound starts after written gives a negative number and keeps everything.
        const qint64 used = std::min(run.available(), piece.written - shifts[r]);
        if (used > run.base) {
            run.head += size_t(used - run.base);
            run.base = used;
        }
    }
    return true;
}

void SoundTrack::dropOld()
{
    // Under the lock.
    const qint64 now_us = PictureFrame::now_us();
    for (auto &each : m_pieces) {
        Piece &piece = each.second;
        const qint64 total = piece.discarded ? -1 : m_plan.length(each.first);
        const bool done = piece.discarded || m_failed || (total >= 0 && piece.written >= total);
        const SoundPlan::Segment *planned = m_plan.segment(each.first);
        for (auto &entry : piece.runs) {
            Run &run = entry.second;
            // A run's own rate: a standby's piece learns its rate only at its start.
            const qint64 most = qint64(kMostBuffered_s * run.rate);
            qint64 keepFrom = run.base;
            const qint64 held = run.available() - run.base;
            if (done) {
                // Nothing of this piece will be mixed any more, so whatever its runs still deliver
                // goes at once.
                keepFrom = run.available();
            } else if (!piece.begun && planned &&
                       planned->timing.soundStarts.contains(entry.first)) {
                const double start_s = planned->timing.soundStarts.value(entry.first);
                // For sound that started 10 s ago at 48000 Hz, samples before (10 - 3) * 48000 =
                // 336000 go. In the first 3 s the result is negative and nothing is dropped.
                keepFrom =
                    std::llround((double(now_us) / 1e6 - start_s - kKeepBeforeStart_s) * run.rate);
            } else if (!piece.begun && held > most) {
                // With no known start the clock cannot be used, so after 30 s the run is cut back
                // to its newest 3 s.
                keepFrom = run.available() - qint64(kKeepBeforeStart_s * run.rate);
            } else if (piece.begun && held > most) {
                fail("a run's sound waited too long");
                keepFrom = run.available();
            }
            // The clock can be ahead of what the run has delivered; samples not yet read must not
            // be skipped.
            keepFrom = std::min(keepFrom, run.available());
            if (keepFrom > run.base) {
                run.head += size_t(keepFrom - run.base);
                run.base = keepFrom;
            }
            // Read positions move on; the storage follows now and then.
            // (A dropped standby's runs are read until they have ended.)
            if (run.head > 0 && run.head * 2 >= run.samples.size() / kChannels) {
                // Done when at least half the storage is used up, so no more samples are moved
                // than are removed, and the cost stays small per sample.
                run.samples.erase(run.samples.begin(),
                                  run.samples.begin() + std::ptrdiff_t(run.head * kChannels));
                // Only the place in the storage changes; base still counts from the run's first
                // sample, so offsets stay valid.
                run.head = 0;
            }
        }
    }
}

void SoundTrack::forgetDrained()
{
    // Under the lock.
    for (auto it = m_pieces.begin(); it != m_pieces.end();) {
        const Piece &piece = it->second;
        // Begun pieces stay, as the plan's order may still lead to them. A discarded standby goes
        // once run() has closed all its descriptors, or at once if it has none.
        bool drained = !piece.begun && piece.discarded;
        for (const auto &entry : piece.runs)
            drained = drained && entry.second.fd < 0;
        it = drained ? m_pieces.erase(it) : std::next(it);
    }
}

void SoundTrack::writeOut()
{
    // Under the lock.
    if (m_encoderFd < 0)
        return;
    size_t sent = 0;
    const size_t bytes = m_out.size() * sizeof(qint16);
    const auto *data = reinterpret_cast<const char *>(m_out.data());
    while (sent < bytes) {
        const ssize_t n = ::write(m_encoderFd, data + sent, bytes - sent);
        if (n > 0) {
            sent += size_t(n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        // EAGAIN means that the pipe is full: the rest stays in m_out, and run() waits for room.
        // With SIGPIPE ignored, a dead encoder shows up here as an error.
        if (n < 0 && errno != EAGAIN)
            fail("the encoder stopped taking sound");
        break;
    }
    // fail() above may have emptied m_out, and erasing the sent part would then run past its end.
    if (!m_out.empty())
        m_out.erase(m_out.begin(), m_out.begin() + std::ptrdiff_t(sent / sizeof(qint16)));
    if (m_out.size() > size_t(kMostBuffered_s * m_plan.rate() * kChannels))
        fail("the encoder fell behind");
    // Its input ends once all is written, or when there is nothing more to give.
    if ((m_allWritten && m_out.empty()) || m_failed) {
        ::close(m_encoderFd);
        // Closing gives the encoder the end of its input; it finishes the file and exits, which
        // brings onEncoderEnded(). The -1 keeps later passes from writing.
        m_encoderFd = -1;
    }
}
