#!/usr/bin/env python3
"""Runs plain ffmpeg, Mirelcap (the program driven by keys and the mouse, and
its recording bar) and SimpleScreenRecorder on the moving picture run.sh
shows, then prints their figures side by side.

Usage: run.py WORK_DIR OUTPUT_DIR (run.sh prepares both).
BENCH_SECONDS (20), BENCH_LONG_SECONDS (65) and BENCH_PAUSED_SECONDS (10)
shorten the runs for a try; BENCH_ONLY_SERVERS=1 runs only the rows by
sound server."""
import os
import re
import subprocess
import sys
import threading
import time

WORK, OUT = sys.argv[1], sys.argv[2]
SECONDS = int(os.environ.get("BENCH_SECONDS", "20"))
LONG_SECONDS = int(os.environ.get("BENCH_LONG_SECONDS", "65"))
SEGMENTS = 5
PAUSES = 5
PAUSED_SECONDS = int(os.environ.get("BENCH_PAUSED_SECONDS", "10"))
SYSTEM_SOUND = "virtual-audio-capturer"
MARKER_PERIOD = 5.0
# Thresholds that keep every frame of the moving picture once encoded at
# 2000k, so only frames that repeat the one before are dropped.
DECIMATE = "mpdecimate=hi=64:lo=16:frac=0.5"


def _run(command):
    done = subprocess.run(command, capture_output=True, text=True)
    return done.stdout + done.stderr


def ffmpeg_runs(log):
    """The capture runs in a logger file: input start times, dup and drop."""
    runs = []
    if not os.path.exists(log):
        return runs
    with open(log, errors="replace") as handle:
        text = handle.read()
    for block in text.split("=== run ")[1:]:
        inputs = re.findall(r"Input #\d+, (\w+), from '([^']*)':\s*\n\s*Duration: [^,]*, "
                            r"start: ([0-9.]+)", block)
        video = [float(start) for kind, _, start in inputs if kind == "x11grab"]
        if not video:
            continue
        last = lambda name: int((re.findall(name + r"=\s*(\d+)", block) or ["0"])[-1])
        runs.append({"video": video[0],
                     "audio": {device: float(start) for kind, device, start in inputs
                               if kind == "pulse"},
                     "dup": last("dup"), "drop": last("drop"), "frame": last("frame")})
    return runs


def recordbench(name, arguments):
    log = os.path.join(OUT, name + ".log")
    folder = os.path.join(OUT, name)
    os.makedirs(folder, exist_ok=True)
    env = dict(os.environ, BENCH_FFMPEG_LOG=log)
    done = subprocess.run([os.path.join(WORK, "recordbench")] + arguments[:1] + [folder] +
                          arguments[1:], env=env, capture_output=True, text=True, cwd=WORK)
    if done.returncode != 0:
        sys.exit("recordbench %s failed:\n%s%s" % (name, done.stdout, done.stderr))
    facts = {"clicks": [], "segments": []}
    for line in done.stdout.splitlines():
        key, _, value = line.partition(" ")
        # A segment begins with a start or continue click, or a launch.
        if key == "click" and value.split()[0] in ("btn_start", "btn_continue"):
            facts["clicks"].append(float(value.split()[1]))
        elif key == "segment":
            facts["segments"].append(value)
        elif key == "launch":
            facts["clicks"].append(float(value))
        else:
            facts[key] = value
    facts["runs"] = ffmpeg_runs(log)
    return facts


def process_cpu(pid):
    with open("/proc/%d/stat" % pid) as stat:
        fields = stat.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def process_peak_rss_kb(pid):
    with open("/proc/%d/status" % pid) as status:
        for line in status:
            if line.startswith("VmHWM:"):
                return int(line.split()[1])
    return 0


def peer(seconds):
    """SimpleScreenRecorder from its own settings file, driven on its stdin."""
    folder = os.path.join(OUT, "ssr-%d" % seconds)
    os.makedirs(os.path.join(folder, "home"), exist_ok=True)
    output = os.path.join(folder, "ssr.mp4")
    settings = os.path.join(folder, "settings.conf")
    with open(settings, "w") as conf:
        conf.write(f"""[input]
audio_backend=pulseaudio
audio_enabled=true
audio_pulseaudio_source={SYSTEM_SOUND}
video_area=screen
video_area_screen=0
video_frame_rate=30
video_record_cursor=true
video_scale=false
video_x=0
video_y=0
video_w=1920
video_h=1080

[output]
add_timestamp=false
container=mp4
file={output}
separate_files=false
video_codec=other
video_codec_av=libx264
video_kbit_rate=2000
video_options=preset=ultrafast
video_allow_frame_skipping=true
audio_codec=other
audio_codec_av=aac
audio_kbit_rate=128

[welcome]
skip_page=true
""")
    env = dict(os.environ, HOME=os.path.join(folder, "home"))
    process = subprocess.Popen(["simplescreenrecorder", "--settingsfile=" + settings,
                                "--no-systray", "--start-hidden", "--start-recording"],
                               stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                               stderr=subprocess.STDOUT, text=True, bufsize=1, env=env)
    lines = []
    reader = threading.Thread(target=lambda: [lines.append((time.time(), line))
                                              for line in process.stdout], daemon=True)
    reader.start()

    def wait_for(text):
        for _ in range(1200):
            for stamp, line in lines:
                if text in line:
                    return stamp
            time.sleep(0.05)
        sys.exit("SimpleScreenRecorder never said " + text + ":\n" +
                 "".join(line for _, line in lines))

    wait_for("[PageRecord::StartInput] Started input.")
    cpu_before = process_cpu(process.pid)
    time.sleep(seconds)
    cpu = process_cpu(process.pid) - cpu_before
    stopped = time.time()
    process.stdin.write("record-save\n")
    process.stdin.flush()
    finished = wait_for("[PageRecord::StopPage] Stopped page.")
    rss = process_peak_rss_kb(process.pid)
    process.stdin.write("quit\n")
    process.stdin.flush()
    process.wait(60)
    return {"segments": [output], "recorder_cpu_per_s": cpu / seconds,
            "recorder_peak_rss_kb": rss, "stop_to_file_s": finished - stopped}


# The moving picture, with a marker for the sound offset: every 5 s the
# screen turns white and a 1 kHz tone sounds for 0.3 s. Without the two
# SDL variables ffplay itself takes a whole core.
MARK = "lt(mod(t,%g),0.3)" % MARKER_PERIOD
PLAYER = ["ffplay", "-loglevel", "error", "-fs", "-f", "lavfi",
          "testsrc2=size=1920x1080:rate=30,drawbox=color=white:t=fill:enable='%s'[out0];"
          "aevalsrc='if(%s,0.7*sin(2*PI*1000*t),0)':s=44100:c=stereo[out1]" % (MARK, MARK)]


def start_player(server=None):
    """The picture full screen and its sound on the given sound server."""
    env = dict(os.environ, SDL_RENDER_DRIVER="software", SDL_FRAMEBUFFER_ACCELERATION="0")
    if server:
        env["PULSE_SERVER"] = server
    player = subprocess.Popen(PLAYER, env=env)
    time.sleep(3)
    return player


def stop_player(player):
    player.terminate()
    player.wait(30)


def xdotool(*arguments):
    return _run(["xdotool"] + [str(a) for a in arguments])


def window_shown(pid, size):
    for window in xdotool("search", "--onlyvisible", "--pid", pid).split():
        shell = dict(line.split("=", 1) for line in
                     xdotool("getwindowgeometry", "--shell", window).split() if "=" in line)
        if (int(shell.get("WIDTH", 0)), int(shell.get("HEIGHT", 0))) == size:
            return True
    return False


def wait_until(condition, what, step=0.05):
    deadline = time.time() + 60
    while time.time() < deadline:
        if condition():
            return time.time()
        time.sleep(step)
    sys.exit("gave up waiting for " + what)


def ffmpeg_child(pid):
    """The recorder's capturing ffmpeg (the logger execs it), or None."""
    for entry in os.listdir("/proc"):
        try:
            with open("/proc/%s/stat" % entry) as stat:
                text = stat.read()
        except (OSError, ValueError):
            continue
        name, rest = text.split("(", 1)[1].rsplit(")", 1)
        if name == "ffmpeg" and int(rest.split()[1]) == pid:
            return int(entry)
    return None


def next_ffmpeg(pid, previous):
    """The capturing ffmpeg that follows the previous one."""
    deadline = time.time() + 60
    while time.time() < deadline:
        child = ffmpeg_child(pid)
        if child not in (None, previous):
            return child
        time.sleep(0.05)
    sys.exit("gave up waiting for ffmpeg to continue")


def ffmpeg_cpu_so_far(pid):
    """A segment's ffmpeg may have ended (or failed) already: then it is not
    counted."""
    try:
        return process_cpu(pid)
    except OSError:
        return 0


def program(seconds, name="program", server=None, pauses=0, pause_seconds=2):
    """The built Mirelcap as a user drives it: F6, the whole screen dragged out
    and confirmed with a double click, F6 to start, F8 twice for each pause,
    F7 to stop; on the given sound server (the default one when None)."""
    folder = os.path.join(OUT, name)
    data = os.path.join(folder, "home", ".local", "share")
    videos = os.path.join(folder, "videos")
    os.makedirs(os.path.join(data, "Mirelcap"), exist_ok=True)
    os.makedirs(videos, exist_ok=True)
    with open(os.path.join(data, "Mirelcap", "config.ini"), "w") as conf:
        conf.write("[start]\nfirst=false\n[video]\naudio_type=0\nvideo_quality=1\n"
                   "video_format=0\noutput_path=%s\n[mark]\nmark_type=0\n" % videos)
    log = os.path.join(OUT, name + ".log")
    home = os.path.join(folder, "home")
    env = dict(os.environ, HOME=home, XDG_DATA_HOME=data,
               XDG_CONFIG_HOME=os.path.join(home, ".config"),
               XDG_CACHE_HOME=os.path.join(home, ".cache"), BENCH_FFMPEG_LOG=log)
    if server:
        env["PULSE_SERVER"] = server
    recorder = subprocess.Popen([os.path.join(WORK, "Mirelcap")], cwd=WORK, env=env,
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    pid = recorder.pid
    wait_until(lambda: window_shown(pid, (367, 315)), "the main window")
    width, height = [int(v) for v in xdotool("getdisplaygeometry").split()]
    xdotool("key", "F6")
    wait_until(lambda: window_shown(pid, (width, height)), "the overlay")
    xdotool("mousemove", "--sync", 0, 0)
    xdotool("mousedown", 1)
    for step in range(1, 5):
        xdotool("mousemove", "--sync", width * step // 4, height * step // 4)
    xdotool("mouseup", 1)
    xdotool("mousemove", "--sync", width // 2, height // 2)
    xdotool("click", "--repeat", 2, "--delay", 80, 1)
    wait_until(lambda: window_shown(pid, (216, 48)), "the recording bar")
    time.sleep(1)
    clicks = [time.time()]
    xdotool("key", "F6")
    capture = next_ffmpeg(pid, None)
    own_before = process_cpu(pid)
    ffmpeg_cpu = 0
    for _ in range(pauses):
        time.sleep(seconds)
        ffmpeg_cpu += ffmpeg_cpu_so_far(capture)
        xdotool("key", "F8")
        time.sleep(pause_seconds)
        clicks.append(time.time())
        xdotool("key", "F8")
        capture = next_ffmpeg(pid, capture)
    time.sleep(seconds)
    own = process_cpu(pid) - own_before
    ffmpeg_cpu += ffmpeg_cpu_so_far(capture)
    stopped = time.time()
    xdotool("key", "F7")
    saved = lambda: [f for f in os.listdir(videos) if f.endswith(".mp4")]
    # Finished when the file is there and no ffmpeg writes any more; polled
    # in /proc alone, since asking the X server for windows takes a while.
    finished = wait_until(lambda: saved() and ffmpeg_child(pid) is None, "the saved file",
                          step=0.005)
    wait_until(lambda: window_shown(pid, (367, 315)), "the main window back")
    rss = process_peak_rss_kb(pid)
    recorder.terminate()
    recorder.wait(30)
    recorded = seconds * (pauses + 1)
    return {"segments": [os.path.join(videos, saved()[0])], "clicks": clicks,
            "recorder_cpu_per_s": own / recorded, "ffmpeg_cpu_per_s": ffmpeg_cpu / recorded,
            "recorder_peak_rss_kb": rss, "stop_to_file_s": finished - stopped,
            "recorded_s": recorded, "runs": ffmpeg_runs(log)}


def probe(file, entry):
    return _run(["ffprobe", "-v", "error", "-show_entries", entry, "-of", "csv=p=0", file]).strip()


def frame_figures(file):
    frames = int(_run(["ffprobe", "-v", "error", "-count_frames", "-select_streams", "v:0",
                       "-show_entries", "stream=nb_read_frames", "-of", "csv=p=0",
                       file]).strip() or 0)
    duration = float(probe(file, "format=duration") or 0)
    kept = re.findall(r"frame=\s*(\d+)", _run(["ffmpeg", "-nostdin", "-i", file, "-vf", DECIMATE,
                                               "-an", "-f", "null", "-"]))
    return frames, duration, int(kept[-1]) if kept else 0


def markers(file):
    """Pairs of (flash, beep) times: the picture turns white and a 1 kHz tone
    sounds at the same moment every five seconds of the player's clock."""
    rows = _run(["ffprobe", "-v", "error", "-f", "lavfi",
                 "movie=%s,scale=64:36,signalstats" % file.replace(":", "\\:"),
                 "-show_entries", "frame=pts_time:frame_tags=lavfi.signalstats.YAVG",
                 "-of", "csv=p=0"]).split()
    flashes, bright = [], False
    for row in rows:
        parts = row.split(",")
        if len(parts) != 2:
            continue
        now_bright = float(parts[1]) > 200
        if now_bright and not bright:
            flashes.append(float(parts[0]))
        bright = now_bright
    # The sound as a player plays it: sample after sample from the sound's
    # start, whatever its packets' timestamps say.
    start = float(_run(["ffprobe", "-v", "error", "-select_streams", "a:0", "-show_entries",
                        "stream=start_time", "-of", "csv=p=0", file]).strip() or 0)
    said = _run(["ffmpeg", "-nostdin", "-i", file, "-vn", "-af",
                 "asetpts=N/SR/TB,highpass=f=900,highpass=f=900,highpass=f=900,highpass=f=900,"
                 "silencedetect=n=-35dB:d=0.5", "-f", "null", "-"])
    beeps = [start + float(t) for t in re.findall(r"silence_end: ([0-9.]+)", said)]
    pairs = []
    for flash in flashes:
        near = [beep for beep in beeps if abs(beep - flash) < MARKER_PERIOD / 2]
        if near:
            pairs.append((flash, min(near, key=lambda beep: abs(beep - flash))))
    return pairs


def offset_ms(pairs, at):
    """Sound minus picture at the marker nearest to `at` seconds (+: sound late)."""
    if not pairs:
        return None
    flash, beep = min(pairs, key=lambda pair: abs(pair[0] - at))
    return (beep - flash) * 1000


def analyse(facts, counted=True):
    file = (facts.get("joined") or facts["segments"][0])
    frames, duration, distinct = frame_figures(file)
    pairs = markers(file)
    runs = facts.get("runs", [])
    figures = {
        "fps": frames / duration if duration else 0,
        "distinct_fps": distinct / duration if duration else 0,
        "recorder_cpu": float(facts.get("recorder_cpu_per_s", 0)),
        "ffmpeg_cpu": float(facts.get("ffmpeg_cpu_per_s", 0)),
        "rss_mb": float(facts.get("recorder_peak_rss_kb", 0)) / 1024,
        "stop_to_file": float(facts.get("stop_to_file_s", 0)),
        "offset_start": offset_ms(pairs, 0),
        "offset_60": offset_ms(pairs, 60) if duration > 60 else None,
        "offset_end": offset_ms(pairs, duration),
        "missing": facts["recorded_s"] - duration if "recorded_s" in facts else None,
        "markers": len(pairs),
    }
    if counted and runs:
        frames_counted = sum(run["frame"] for run in runs)
        figures["dup_drop"] = 100.0 * sum(run["dup"] + run["drop"] for run in runs) / \
            max(frames_counted, 1)
        figures["first_frame"] = runs[0]["video"] - facts["clicks"][0]
        figures["resume"] = [run["video"] - click
                             for run, click in zip(runs[1:], facts["clicks"][1:])]
        figures["audio_lead"] = {device: (runs[0]["video"] - start) * 1000
                                 for device, start in runs[0]["audio"].items()}
    return figures


def show(value, form):
    return "-" if value is None else form % value


def sound_servers():
    """The servers run.sh started, as "name=address;..." in BENCH_SOUND_SERVERS."""
    entries = os.environ.get("BENCH_SOUND_SERVERS", "").split(";")
    return [tuple(entry.split("=", 1)) for entry in entries if "=" in entry]


def per_server(player):
    """The program on each sound server, the player's sound there too: one
    long run (first frame, offsets at the start and after 60 s, CPU) and one
    with five pauses (offset at the end, picture missing)."""
    figures = {}
    for name, server in sound_servers():
        stop_player(player)
        player = start_player(server)
        print("Mirelcap on %s: %d s, then %d segments of %d s ..." %
              (name, LONG_SECONDS, PAUSES + 1, PAUSED_SECONDS), flush=True)
        long_run = analyse(program(LONG_SECONDS, "program-long-" + name, server))
        paused = analyse(program(PAUSED_SECONDS, "program-paused-" + name, server, PAUSES))
        figures[name] = (long_run, paused)
    return player, figures


def show_per_server(figures):
    names = list(figures)
    print("\nMirelcap by sound server%10s" % "" + "".join("%16s" % n for n in names))
    rows = [
        ("first frame after the key, s", 0, "first_frame", "%.3f"),
        ("A/V offset at start, ms", 0, "offset_start", "%+.0f"),
        ("A/V offset after 60 s, ms", 0, "offset_60", "%+.0f"),
        ("CPU-s per s, recorder's process", 0, "recorder_cpu", "%.3f"),
        ("CPU-s per s, ffmpeg", 0, "ffmpeg_cpu", "%.3f"),
        ("with pauses: offset at start, ms", 1, "offset_start", "%+.0f"),
        ("  offset after five pauses, ms", 1, "offset_end", "%+.0f"),
        ("  recorded - file duration, s", 1, "missing", "%.2f"),
        ("  markers found", 1, "markers", "%d"),
    ]
    for title, run, key, form in rows:
        print("%-34s" % title + "".join("%16s" % show(figures[n][run].get(key), form)
                                        for n in names))


def main():
    print("load before: " + open("/proc/loadavg").read().strip(), flush=True)
    player = start_player()
    if os.environ.get("BENCH_ONLY_SERVERS"):
        player, by_server = per_server(player)
        stop_player(player)
        show_per_server(by_server)
        return
    results = {}
    print("plain ffmpeg, %d s ..." % SECONDS, flush=True)
    results["plain ffmpeg"] = analyse(recordbench("direct", ["direct", "0", str(SECONDS)]))
    print("Mirelcap, %d s ..." % SECONDS, flush=True)
    results["Mirelcap"] = analyse(program(SECONDS))
    print("SimpleScreenRecorder, %d s ..." % SECONDS, flush=True)
    results["SSR"] = analyse(peer(SECONDS), counted=False)
    print("Mirelcap with system sound and microphone, %d s ..." % SECONDS, flush=True)
    results["Mirelcap both"] = analyse(recordbench("bar-both", ["bar", "2", "1", str(SECONDS)]))
    print("Mirelcap, %d segments of %d s and the join ..." % (SEGMENTS, SECONDS), flush=True)
    joined_facts = recordbench("bar-join", ["bar", "0", str(SEGMENTS), str(SECONDS)])
    joined = analyse(joined_facts)
    print("plain ffmpeg and Mirelcap, %d s each, for the offset after 60 s ..." % LONG_SECONDS,
          flush=True)
    long_direct = analyse(recordbench("direct-long", ["direct", "0", str(LONG_SECONDS)]))
    long_bar = analyse(recordbench("bar-long", ["bar", "0", "1", str(LONG_SECONDS)]))
    player, by_server = per_server(player)
    stop_player(player)
    load = open("/proc/loadavg").read().strip()

    columns = ["plain ffmpeg", "Mirelcap", "SSR", "Mirelcap both"]
    print("\n%-34s" % "" + "".join("%16s" % c for c in columns))
    rows = [
        ("frames per second", "fps", "%.2f"),
        ("  without duplicates", "distinct_fps", "%.2f"),
        ("  dup + drop (ffmpeg's counters) %", "dup_drop", "%.2f"),
        ("CPU-s per s, recorder's process", "recorder_cpu", "%.3f"),
        ("CPU-s per s, ffmpeg", "ffmpeg_cpu", "%.3f"),
        ("peak RSS of the recorder, MB", "rss_mb", "%.1f"),
        ("first frame after click/launch, s", "first_frame", "%.3f"),
        ("stop to finished file, s", "stop_to_file", "%.3f"),
        ("A/V offset at start, ms (+ late)", "offset_start", "%+.0f"),
    ]
    for title, key, form in rows:
        print("%-34s" % title + "".join("%16s" % show(results[c].get(key), form)
                                        for c in columns))
    print("%-34s" % "CPU-s per s, total" +
          "".join("%16.3f" % (results[c]["recorder_cpu"] + results[c]["ffmpeg_cpu"])
                  for c in columns))
    for c in ("plain ffmpeg", "Mirelcap", "Mirelcap both"):
        leads = ", ".join("%s %+.0f ms" % (d, v) for d, v in results[c]["audio_lead"].items())
        print("sound input opened before the picture (%s): %s" % (c, leads))
    print("\nA/V offset after 60 s, ms (+ late): plain ffmpeg %s (start %s), Mirelcap %s "
          "(start %s)" % (show(long_direct["offset_60"], "%+.0f"),
                          show(long_direct["offset_start"], "%+.0f"),
                          show(long_bar["offset_60"], "%+.0f"),
                          show(long_bar["offset_start"], "%+.0f")))
    print("Mirelcap, %d segments of %d s: resume latency (lost across a pause) %s s" %
          (SEGMENTS, SECONDS, ", ".join("%.3f" % r for r in joined["resume"])))
    print("  join %s s (%s), stop to finished joined file %s s, joined file %.2f frames/s "
          "(%.2f without duplicates), A/V offset at start %s ms" %
          (joined_facts.get("join_s"), joined_facts.get("join_result"),
           joined_facts.get("stop_to_file_s"), joined["fps"], joined["distinct_fps"],
           show(joined["offset_start"], "%+.0f")))
    print("  stop to the last segment's end %s s" % joined_facts.get("stop_to_segments_s"))
    show_per_server(by_server)
    print("load after: " + load)


main()
