/*
 * Keeps a recording's segments in the order they are joined and works out from their timing how
 * many samples of sound each one gets. A segment is added first, placed once its start is known,
 * and given its final timing when it ends; placed segments stand before waiting ones throughout.
 * The same plan can be built from the files on disk, or read back from a saved plan if that still
 * matches those files. Sample counts use the first segment's rate for the whole track.
 */
#include "engine/soundplan.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>
#include <cmath>

namespace
{
// Also the order in which sources are listed when read from files, so that lists built in
// different ways compare equal in sameSegments().
const QList<SoundSource> kSources{SoundSource::System, SoundSource::Microphone};
// The saved plan's own mark: an older version saved lines of names and frames.
const QString kForm = QStringLiteral("sound plan");

QJsonObject toJson(const SoundPlan::Segment &segment)
{
    const SegmentTiming &timing = segment.timing;
    QJsonObject starts;
    for (auto it = timing.soundStarts.cbegin(); it != timing.soundStarts.cend(); ++it)
        starts.insert(CaptureCommand::sourceName(it.key()), it.value());
    QJsonArray sources;
    for (SoundSource source : segment.sources)
        sources.append(CaptureCommand::sourceName(source));
    // The bare name, without its folder, so the plan still fits after the folder has moved;
    // readSaved() puts the paths back.
    return QJsonObject{{QStringLiteral("file"), QFileInfo(segment.file).fileName()},
                       {QStringLiteral("pictureStart"), timing.pictureStart},
                       {QStringLiteral("frames"), timing.frames},
                       {QStringLiteral("frameRate"), timing.frameRate},
                       {QStringLiteral("soundStarts"), starts},
                       {QStringLiteral("sources"), sources},
                       {QStringLiteral("withSound"), timing.withSound},
                       {QStringLiteral("rate"), timing.audioRate},
                       {QStringLiteral("kbps"), timing.audioKbps}};
}

// A missing field takes the default of a fresh timing, and a source name not known here is passed
// over.
SoundPlan::Segment fromJson(const QJsonObject &object)
{
    SoundPlan::Segment segment;
    segment.file = object.value(QStringLiteral("file")).toString();
    // save() leaves waiting segments out, so whatever is read back had its place.
    segment.placed = true;
    SegmentTiming &timing = segment.timing;
    timing.pictureStart =
        object.value(QStringLiteral("pictureStart")).toDouble(SegmentTiming::kUnknown);
    timing.frames = qint64(object.value(QStringLiteral("frames")).toDouble(-1));
    timing.frameRate = object.value(QStringLiteral("frameRate")).toString(timing.frameRate);
    timing.withSound = object.value(QStringLiteral("withSound")).toBool();
    timing.audioRate = object.value(QStringLiteral("rate")).toInt(timing.audioRate);
    timing.audioKbps = object.value(QStringLiteral("kbps")).toInt(timing.audioKbps);
    const QJsonObject starts = object.value(QStringLiteral("soundStarts")).toObject();
    const QJsonArray sources = object.value(QStringLiteral("sources")).toArray();
    for (SoundSource source : kSources) {
        const QString name = CaptureCommand::sourceName(source);
        if (starts.contains(name))
            timing.soundStarts.insert(source, starts.value(name).toDouble());
        if (sources.contains(name))
            segment.sources << source;
    }
    return segment;
}
} // namespace

// The counter does not go back when a segment is removed, so an id is not given out twice in one
// plan. The segment waits at the end until place() is called, and until then order() and files()
// leave it out.
SoundPlan::Id SoundPlan::add(const QString &file)
{
    Segment &added = m_segments.emplace_back();
    added.id = m_next++;
    added.file = file;
    return added.id;
}

SoundPlan::Segment *SoundPlan::find(Id id)
{
    for (Segment &segment : m_segments)
        if (segment.id == id)
            return &segment;
    return nullptr;
}

const SoundPlan::Segment *SoundPlan::segment(Id id) const
{
    // The cast only shares the search; the caller gets a const pointer.
    return const_cast<SoundPlan *>(this)->find(id);
}

void SoundPlan::place(Id id, double start_s, const QList<SoundSource> &sources, int rate, int kbps)
{
    const auto at = std::find_if(m_segments.begin(), m_segments.end(),
                                 [id](const Segment &segment) { return segment.id == id; });
    // A segment keeps its first place: a second call for the same id changes nothing.
    if (at == m_segments.end() || at->placed)
        return;
    // Sound starts are left alone here, as setSoundStart() may have noted one before the picture
    // came.
    at->placed = true;
    at->timing.pictureStart = start_s;
    at->timing.withSound = !sources.isEmpty();
    at->timing.audioRate = rate;
    at->timing.audioKbps = kbps;
    at->sources = sources;
    // After the last placed one, before those still waiting for their picture.
    const auto firstWaiting = std::find_if(m_segments.begin(), m_segments.end(),
                                           [](const Segment &segment) { return !segment.placed; });
    // With A placed and B and C waiting, placing C turns A, B, C into A, C, B. B keeps its turn
    // among the waiting. If nothing waits before the segment, it stays where it is.
    if (firstWaiting < at)
        std::rotate(firstWaiting, at, at + 1);
}

void SoundPlan::setSoundStart(Id id, SoundSource source, double start_s)
{
    if (Segment *segment = find(id))
        segment->timing.soundStarts.insert(source, start_s);
}

// Takes over the measured values only. Sources, rate, bit rate and whether sound was asked for
// stay as place() set them.
void SoundPlan::setEnded(Id id, const SegmentTiming &timing)
{
    Segment *segment = find(id);
    if (!segment || !segment->placed)
        return;
    segment->timing.frames = timing.frames;
    segment->timing.frameRate = timing.frameRate;
    segment->timing.pictureStart = timing.pictureStart;
    segment->timing.soundStarts = timing.soundStarts;
}

void SoundPlan::remove(Id id)
{
    m_segments.erase(std::remove_if(m_segments.begin(), m_segments.end(),
                                    [id](const Segment &segment) { return segment.id == id; }),
                     m_segments.end());
}

QList<SoundPlan::Id> SoundPlan::order() const
{
    QList<Id> ids;
    for (const Segment &segment : m_segments)
        if (segment.placed)
            ids << segment.id;
    return ids;
}

QStringList SoundPlan::files() const
{
    QStringList names;
    for (const Segment &segment : m_segments)
        if (segment.placed)
            names << segment.file;
    return names;
}

// The first segment decides for the whole track. As placed segments stand first, a waiting one at
// the front means that none is placed, and the default is used.
int SoundPlan::rate() const
{
    return m_segments.empty() || !m_segments.front().placed ? SegmentTiming().audioRate
                                                            : m_segments.front().timing.audioRate;
}

int SoundPlan::kbps() const
{
    return m_segments.empty() || !m_segments.front().placed ? SegmentTiming().audioKbps
                                                            : m_segments.front().timing.audioKbps;
}

bool SoundPlan::hasSources() const
{
    for (const Segment &segment : m_segments)
        if (segment.placed && !segment.sources.isEmpty())
            return true;
    return false;
}

// True as well where sound was asked for but no source is listed, unlike hasSources().
bool SoundPlan::hasSound() const
{
    for (const Segment &segment : m_segments)
        if (segment.placed && segment.timing.withSound)
            return true;
    return hasSources();
}

bool SoundPlan::knowsSoundStart(Id id, SoundSource source) const
{
    const Segment *found = segment(id);
    return found && found->timing.soundStarts.contains(source);
}

// In samples per channel: a sound that began 0.25 s after the picture gives 11025 at 44100.
// Negative when the sound began first, 0 when a start or the id is unknown.
qint64 SoundPlan::offset(Id id, SoundSource source) const
{
    const Segment *found = segment(id);
    return found ? std::llround(found->timing.soundOffset(source) * rate()) : 0;
}

// Rounds the running end and takes differences, so rounding errors do not add up over many
// segments. Three segments of one frame at 29.97 end at 1471.47, 2942.94 and 4414.41 samples and
// get 1471, 1472 and 1471, in all 4414; rounding each alone would give 4413.
qint64 SoundPlan::length(Id id) const
{
    double end = 0;
    qint64 before = 0;
    for (const Segment &segment : m_segments) {
        // Every end depends on the segments before it, so one without a frame count leaves all
        // later lengths unknown too.
        if (!segment.placed || segment.timing.frames <= 0)
            return -1;
        end += segment.timing.duration();
        const qint64 after = std::llround(end * rate());
        if (segment.id == id)
            return after - before;
        before = after;
    }
    return -1;
}

// Two sources count half each, so their sum stays within full scale. One source, none or an
// unknown id gives 1.
double SoundPlan::weight(Id id) const
{
    const Segment *found = segment(id);
    return 1.0 / std::max(1, found ? int(found->sources.size()) : 1);
}

// Compares names without folders, frame counts and sources. Sound starts are not compared, so
// plans that differ only there count as the same.
bool SoundPlan::sameSegments(const SoundPlan &other) const
{
    const QList<Id> mine = order();
    const QList<Id> theirs = other.order();
    if (mine.size() != theirs.size())
        return false;
    for (int i = 0; i < mine.size(); ++i) {
        const Segment &a = *segment(mine.at(i));
        const Segment &b = *other.segment(theirs.at(i));
        if (QFileInfo(a.file).fileName() != QFileInfo(b.file).fileName() ||
            a.timing.frames != b.timing.frames || a.sources != b.sources)
            return false;
    }
    return true;
}

SoundPlan SoundPlan::ofRuns(const QStringList &segments, bool measure)
{
    SoundPlan plan;
    for (const QString &file : segments) {
        SegmentTiming timing = SegmentTiming::load(file);
        // Noted before measuring, which fills in the frame count and would hide that the run was
        // cut short.
        const bool cutShort = timing.frames < 0;
        if (cutShort && measure)
            timing.readFromSegment(file);
        // Leaves out segments without a picture, and with measure off also those cut short, whose
        // count is still -1.
        if (timing.frames <= 0)
            continue;
        Segment &segment = plan.m_segments.emplace_back();
        segment.id = plan.m_next++;
        segment.file = file;
        segment.timing = timing;
        segment.placed = true;
        for (SoundSource source : kSources) {
            const QString sound = SegmentTiming::soundPath(file, source);
            // A run killed early leaves a file with no sound in it.
            if (QFileInfo(sound).size() > 0 && (!cutShort || SegmentTiming::holdsSound(sound)))
                segment.sources << source;
        }
    }
    return plan;
}

// Prefers the plan saved with a finished track, since the track was cut by it. Without a track, or
// when its plan no longer fits the files, the plan made from the runs is returned and has no track
// set.
SoundPlan SoundPlan::ofRecording(const QStringList &segments)
{
    SoundPlan runs = ofRuns(segments);
    if (runs.m_segments.empty())
        return runs;
    // The first segment that holds a picture, which need not be the first one given.
    const QString first = runs.m_segments.front().file;
    const QString track = SegmentTiming::trackPath(first);
    if (!QFileInfo::exists(track))
        return runs;
    // A fresh plan, because readSaved() fills it before it compares and may leave it half right on
    // failure.
    SoundPlan saved;
    if (!readSaved(SegmentTiming::trackPlanPath(first), runs, &saved))
        return runs;
    saved.m_track = track;
    return saved;
}

bool SoundPlan::readSaved(const QString &path, const SoundPlan &runs, SoundPlan *saved)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray content = file.readAll();
    // Content that is not JSON gives an empty object, without the form mark, and so goes on to the
    // older summary below.
    const QJsonObject object = QJsonDocument::fromJson(content).object();
    if (object.value(QStringLiteral("form")).toString() == kForm) {
        for (const QJsonValue &value : object.value(QStringLiteral("segments")).toArray()) {
            Segment &segment = saved->m_segments.emplace_back(fromJson(value.toObject()));
            segment.id = saved->m_next++;
        }
        // Has to come before the loop, which uses one index for both lists and needs them equally
        // long.
        if (!saved->sameSegments(runs))
            return false;
        // The same files, by the paths the join was given.
        for (size_t i = 0; i < runs.m_segments.size(); ++i)
            saved->m_segments[i].file = runs.m_segments[i].file;
        return true;
    }
    // An older version's summary, a line of name and frames for each segment:
    // its track was cut from the same timing the runs' files hold.
    QString summary;
    // A segment of 300 frames gives its name, a tab, 300 and a line break. The whole text has to
    // match, so one changed count or a different order rejects it.
    for (const Segment &segment : runs.m_segments)
        summary += QStringLiteral("%1\t%2\n")
                       .arg(QFileInfo(segment.file).fileName())
                       .arg(segment.timing.frames);
    if (QString::fromUtf8(content) != summary)
        return false;
    *saved = runs;
    return true;
}

// Segments still waiting for their picture are left out. The flush brings a failed write into the
// result instead of losing it when the file closes.
bool SoundPlan::save(const QString &path) const
{
    QJsonArray segments;
    for (const Segment &segment : m_segments)
        if (segment.placed)
            segments.append(toJson(segment));
    const QJsonObject object{{QStringLiteral("form"), kForm},
                             {QStringLiteral("segments"), segments}};
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
           file.write(QJsonDocument(object).toJson()) >= 0 && file.flush();
}
