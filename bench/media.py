"""What the bench reads from a recorded file: frames, flashes, beeps."""
import re

from measure import FFMPEG, MARKER_PERIOD, _run

# Thresholds that keep every frame of the moving picture once encoded at
# 2000k, so only frames that repeat the one before are dropped.
DECIMATE = "mpdecimate=hi=64:lo=16:frac=0.5"


def probe(file, entry, stream=None):
    command = ["ffprobe", "-v", "error"]
    if stream:
        command += ["-select_streams", stream]
    return _run(command + ["-show_entries", entry, "-of", "csv=p=0", file]).strip()


def video_span(file):
    """From the first picture packet to the end of the last: a fragmented
    segment's header gives no duration."""
    starts, ends = [], []
    for row in probe(file, "packet=pts_time,duration_time", "v:0").split():
        parts = row.split(",")
        try:
            start = float(parts[0])
        except ValueError:
            continue
        try:
            length = float(parts[1])
        except (IndexError, ValueError):
            length = 0.0
        starts.append(start)
        ends.append(start + length)
    return max(ends) - min(starts) if starts else 0.0


def frame_figures(file):
    frames = int(_run(["ffprobe", "-v", "error", "-count_frames", "-select_streams", "v:0",
                       "-show_entries", "stream=nb_read_frames", "-of", "csv=p=0",
                       file]).strip() or 0)
    duration = float(probe(file, "format=duration") or 0)
    kept = re.findall(r"frame=\s*(\d+)", _run([FFMPEG, "-nostdin", "-i", file, "-vf", DECIMATE,
                                               "-an", "-f", "null", "-"]))
    return frames, duration, int(kept[-1]) if kept else 0


def brightness(file):
    """(frame time, bright) for every frame, times from the file's first frame."""
    rows = _run(["ffprobe", "-v", "error", "-f", "lavfi",
                 "movie=%s,scale=64:36,signalstats" % file.replace(":", "\\:"),
                 "-show_entries", "frame=pts_time:frame_tags=lavfi.signalstats.YAVG",
                 "-of", "csv=p=0"]).split()
    frames = []
    for row in rows:
        parts = row.split(",")
        if len(parts) == 2:
            frames.append((float(parts[0]), float(parts[1]) > 200))
    if frames:
        first = frames[0][0]
        frames = [(t - first, bright) for t, bright in frames]
    return frames


def markers(file, frames):
    """Pairs of (flash, beep) times: the picture turns white and a 1 kHz tone
    sounds at the same moment every five seconds of the player's clock."""
    flashes, bright = [], False
    for stamp, now_bright in frames:
        if now_bright and not bright:
            flashes.append(stamp)
        bright = now_bright
    if not probe(file, "stream=index", "a:0"):
        return []
    # The sound as a player plays it: sample after sample from the sound's
    # start, whatever its packets' timestamps say.
    start = float(probe(file, "stream=start_time", "a:0") or 0) - \
        float(probe(file, "stream=start_time", "v:0") or 0)
    said = _run([FFMPEG, "-nostdin", "-i", file, "-vn", "-af",
                 "asetpts=N/SR/TB,highpass=f=900,highpass=f=900,highpass=f=900,highpass=f=900,"
                 "silencedetect=n=-35dB:d=0.5", "-f", "null", "-"])
    beeps = [start + float(t) for t in re.findall(r"silence_end: ([0-9.]+)", said)]
    pairs = []
    for flash in flashes:
        near = [beep for beep in beeps if abs(beep - flash) < MARKER_PERIOD / 2]
        if near:
            pairs.append((flash, min(near, key=lambda beep: abs(beep - flash))))
    return pairs


def first_picture(file, frames, key, clock):
    """When the file's picture begins after the key, by the flashes: the
    wall-clock moment of its first full flash (the flash clock's) minus its
    place in the file is the moment of the file's first frame; a first
    picture held for several frames (padded back to the key) is added, as
    its picture was taken at the end of the hold."""
    if clock is None or not clock.onsets or not frames:
        return None
    onset, dark_before = None, False
    for stamp, bright in frames:
        if bright and dark_before:
            onset = stamp
            break
        dark_before = not bright
    if onset is None:
        return None
    flash = clock.flash_near(key + onset)
    kept = re.findall(r"pts_time:\s*([0-9.]+)",
                      _run([FFMPEG, "-nostdin", "-hide_banner", "-t", "3", "-i", file, "-an",
                            "-vf", DECIMATE + ",showinfo", "-f", "null", "-"]))
    hold = 0.0
    if len(kept) >= 2:
        frame_s = 1 / 29.97
        hold = max(0.0, float(kept[1]) - float(kept[0]) - frame_s)
    return flash - onset - key + hold


def offset_ms(pairs, at):
    """Sound minus picture at the marker nearest to `at` seconds (+: sound late)."""
    if not pairs:
        return None
    flash, beep = min(pairs, key=lambda pair: abs(pair[0] - at))
    return (beep - flash) * 1000
