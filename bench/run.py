#!/usr/bin/env python3
"""Records with plain ffmpeg, with Mirelcap (the program driven by keys and
the mouse, and its recording bar driven in recordbench) and with
SimpleScreenRecorder, on the moving picture and on a still desktop run.sh's
display shows, then prints their figures side by side.

Usage: run.py WORK_DIR OUTPUT_DIR (run.sh prepares both).
BENCH_SECONDS (20), BENCH_LONG_SECONDS (65) and BENCH_PAUSED_SECONDS (10)
shorten the runs for a try; BENCH_ONLY_SERVERS=1 runs only the rows by sound
server; BENCH_ROWS picks rows by name (comma-separated: sound, nosound, still,
both, join, long, servers, wayland, memory); BENCH_LONG=1 adds the memory
row, a recording of BENCH_MEMORY_SECONDS (600). The wayland row needs the
GNOME session run.sh starts (BENCH_GNOME_ENV names its environment file)."""
import os
import statistics
import subprocess
import sys
import threading
import time

from measure import (FFMPEG, MARKER_PERIOD, FlashClock, TreeMeter, _run, descendants, working_on,
                     ffmpeg_runs, find_process, load, load1, process_cpu, progress, rss_kb)
from gnome import GnomeDesktop
from media import brightness, first_picture, frame_figures, markers, offset_ms, video_span

WORK, OUT = sys.argv[1], sys.argv[2]
SECONDS = int(os.environ.get("BENCH_SECONDS", "20"))
LONG_SECONDS = int(os.environ.get("BENCH_LONG_SECONDS", "65"))
MEMORY_SECONDS = int(os.environ.get("BENCH_MEMORY_SECONDS", "600"))
SEGMENTS = 5
PAUSES = 5
PAUSED_SECONDS = int(os.environ.get("BENCH_PAUSED_SECONDS", "10"))
# The bar's five segments pause this long: the flashes' clock is read then.
JOIN_PAUSE_SECONDS = 7
SYSTEM_SOUND = "virtual-audio-capturer"


def xdotool(*arguments):
    return _run(["xdotool"] + [str(a) for a in arguments])


def windows_of(pid):
    sizes = []
    for window in xdotool("search", "--onlyvisible", "--pid", pid).split():
        shell = dict(line.split("=", 1) for line in
                     xdotool("getwindowgeometry", "--shell", window).split() if "=" in line)
        sizes.append((int(shell.get("WIDTH", 0)), int(shell.get("HEIGHT", 0))))
    return sizes


def window_shown(pid, size):
    return size in windows_of(pid)


def wait_until(condition, what, step=0.05, fatal=True, limit=60):
    deadline = time.time() + limit
    while time.time() < deadline:
        if condition():
            return time.time()
        time.sleep(step)
    if fatal:
        sys.exit("gave up waiting for " + what)
    print("  warning: gave up waiting for %s" % what, flush=True)
    return None


def screen_size():
    return tuple(int(v) for v in xdotool("getdisplaygeometry").split())


# ---------------------------------------------------------------- the scenes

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


# A still desktop: a full-screen terminal whose clock changes once a second,
# on the second, and nothing else (no cursor).
CLOCK = """import sys, time
# Full screen asked again from inside: xterm's own resize to its font's
# 80x24 may come after the window manager made it full screen.
time.sleep(0.5)
sys.stdout.write("\\x1b[10;1t\\x1b[?25l")
while True:
    sys.stdout.write("\\r  " + time.strftime("%Y-%m-%d %H:%M:%S"))
    sys.stdout.flush()
    time.sleep(1.0 - time.time() % 1.0 + 0.002)
"""


def start_terminal():
    script = os.path.join(OUT, "clock.py")
    with open(script, "w") as handle:
        handle.write(CLOCK)
    terminal = subprocess.Popen(["xterm", "-fullscreen", "-fa", "Monospace", "-fs", "24",
                                 "-xrm", "XTerm*allowWindowOps: true", "-e", "python3", script],
                                stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    size = screen_size()
    if not wait_until(lambda: window_shown(terminal.pid, size), "the full-screen terminal",
                      fatal=False):
        terminal.terminate()
        sys.exit("the terminal did not cover the %dx%d screen: its windows %s, it said %s" %
                 (size + (windows_of(terminal.pid), terminal.communicate()[1])))
    time.sleep(2)
    return terminal


# ---------------------------------------------------------------- the recorders

def recordbench_commands():
    """The program's own commands for a full-screen segment, as recordbench
    prints them: the plain-ffmpeg rows take its picture encoding and sound
    input as they are."""
    lines = _run([os.path.join(WORK, "recordbench"), "commands",
                  os.path.join(OUT, "commands.mp4")], cwd=WORK).splitlines()
    facts = {"picture": [], "sound": []}
    for line in lines:
        key, _, value = line.partition(" ")
        if key in ("picture", "sound"):
            facts[key].append(value)
        elif key in ("frame_rate", "audio_rate", "audio_kbps"):
            facts[key] = value
    if not facts["picture"] or "frame_rate" not in facts:
        sys.exit("recordbench commands printed no command:\n" + "\n".join(lines))
    return facts


def split_at_input(arguments):
    """(input options with "-i X", the rest without the output file), "-y" left out."""
    arguments = [a for a in arguments if a != "-y"]
    last = max(i for i, a in enumerate(arguments) if a == "-i")
    return arguments[:last + 2], arguments[last + 2:-1]


def plain_ffmpeg(name, seconds, sound, clock=None):
    """Plain ffmpeg as a user would run it: x11grab of the whole screen (and
    the system sound in the same run), encoded as the program's picture run
    encodes; "q" after the given time."""
    commands = recordbench_commands()
    _, picture_output = split_at_input(commands["picture"])
    command = [FFMPEG, "-y"]
    if sound:
        sound_input, _ = split_at_input(commands["sound"])
        command += sound_input
    command += ["-f", "x11grab", "-framerate", commands["frame_rate"], "-draw_mouse", "1",
                "-i", os.environ.get("DISPLAY", ":0")]
    command += picture_output
    if sound:
        command += ["-c:a", "aac", "-b:a", commands["audio_kbps"] + "k",
                    "-ar", commands["audio_rate"]]
    folder = os.path.join(OUT, name)
    os.makedirs(folder, exist_ok=True)
    output = os.path.join(folder, "plain.mp4")
    log = os.path.join(OUT, name + ".log")
    with open(log, "w") as handle:
        handle.write("=== run %.6f\n%s\n" % (time.time(), " ".join(command)))
    if clock:
        clock.calibrate()
    facts = {"load": load1(), "command": command}
    with open(log, "a") as handle:
        launched = time.time()
        process = subprocess.Popen(command + [output], stdin=subprocess.PIPE,
                                   stdout=subprocess.DEVNULL, stderr=handle)
        time.sleep(seconds)
        stopped = time.time()
        process.stdin.write(b"q")
        process.stdin.flush()
        # wait4 gives the process's own account: every thread, start to end.
        _, status, usage = os.wait4(process.pid, 0)
        finished = time.time()
        process.returncode = status
        process.stdin.close()
    facts.update({"clicks": [launched], "keys": [launched, stopped], "segments": [output],
                  "recorded_s": seconds, "recorder_cpu_per_s": None,
                  "ffmpeg_cpu_per_s": (usage.ru_utime + usage.ru_stime) / seconds,
                  "recorder_peak_rss_kb": usage.ru_maxrss, "stop_to_file_s": finished - stopped})
    facts["runs"], facts["sounds"] = ffmpeg_runs(log)
    return facts


def recordbench(name, arguments, clock=None):
    log = os.path.join(OUT, name + ".log")
    folder = os.path.join(OUT, name)
    os.makedirs(folder, exist_ok=True)
    env = dict(os.environ, BENCH_FFMPEG_LOG=log)
    if clock:
        clock.calibrate()
    facts = {"load": load1(), "clicks": [], "keys": [], "segments": []}
    said = os.path.join(OUT, name + ".stderr")
    with open(said, "w") as errors:
        bench = subprocess.Popen([os.path.join(WORK, "recordbench")] + arguments[:1] +
                                 [folder] + arguments[1:], env=env, stdout=subprocess.PIPE,
                                 stderr=errors, text=True, cwd=WORK)
        lines = []
        for line in bench.stdout:
            lines.append(line)
            # Its pauses are long enough to read the flashes' clock.
            if line.startswith("paused ") and clock:
                clock.calibrate()
    if bench.wait() != 0:
        sys.exit("recordbench %s failed:\n%s%s" % (name, "".join(lines), open(said).read()))
    for line in lines:
        key, _, value = line.strip().partition(" ")
        if key == "click":
            step, moment = value.split()
            facts["keys"].append(float(moment))
            # A segment begins with a start or continue click.
            if step in ("btn_start", "btn_continue"):
                facts["clicks"].append(float(moment))
        elif key == "segment":
            facts["segments"].append(value)
        elif key == "paused":
            continue
        elif key == "warning":
            print("  warning: " + value, flush=True)
        else:
            try:
                facts[key] = float(value)
            except ValueError:
                facts[key] = value
    facts["runs"], facts["sounds"] = ffmpeg_runs(log)
    return facts


def peer(name, seconds, sound=True):
    """SimpleScreenRecorder from its own settings file, driven on its stdin.
    Its process (encoders and inputs are its threads) and any children count,
    from "Started input" to "Stopped page"."""
    folder = os.path.join(OUT, name)
    os.makedirs(os.path.join(folder, "home"), exist_ok=True)
    output = os.path.join(folder, "ssr.mp4")
    settings = os.path.join(folder, "settings.conf")
    with open(settings, "w") as conf:
        conf.write(f"""[input]
audio_backend=pulseaudio
audio_enabled={"true" if sound else "false"}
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
    facts = {"load": load1()}
    process = subprocess.Popen(["simplescreenrecorder", "--settingsfile=" + settings,
                                "--no-systray", "--start-hidden", "--start-recording"],
                               stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                               stderr=subprocess.STDOUT, text=True, bufsize=1, env=env)
    meter = TreeMeter(process.pid)
    lines = []
    reader = threading.Thread(target=lambda: [lines.append((time.time(), line))
                                              for line in process.stdout], daemon=True)
    reader.start()

    def wait_for(text):
        for _ in range(1200):
            for stamp, line in list(lines):
                if text in line:
                    return stamp
            time.sleep(0.05)
        sys.exit("SimpleScreenRecorder never said " + text + ":\n" +
                 "".join(line for _, line in lines))

    wait_for("[PageRecord::StartInput] Started input.")
    meter.begin()
    started = time.time()
    time.sleep(seconds)
    stopped = time.time()
    process.stdin.write("record-save\n")
    process.stdin.flush()
    finished = wait_for("[PageRecord::StopPage] Stopped page.")
    cpu = meter.end()
    rss = rss_kb(process.pid, "VmHWM:")
    process.stdin.write("quit\n")
    process.stdin.flush()
    process.wait(60)
    facts.update({"segments": [output], "recorded_s": seconds,
                  "recorder_cpu_per_s": cpu["own"] / seconds,
                  "ffmpeg_cpu_per_s": cpu["children"] / seconds, "cpu_warning": cpu["warning"],
                  "recorder_peak_rss_kb": rss, "stop_to_file_s": finished - stopped,
                  "rss_samples": meter.rss_within(started, stopped)})
    return facts


def program(seconds, name="program", server=None, pauses=0, pause_seconds=2, audio_type=0,
            clock=None, session=None, display_server=None):
    """The built Mirelcap as a user drives it: F6, the whole screen dragged out
    and confirmed with a double click, F6 to start, F8 twice for each pause,
    F7 to stop; on the given sound server (the default one when None).
    audio_type as config.ini has it: 0 system sound, 3 no sound. The flash
    clock, when given, is taken while the bar waits for the key. A session
    (a GnomeDesktop) runs it on that Wayland desktop, its screen shared
    through the desktop portal with a grant kept from an earlier start. The
    display server's own CPU over the same window is taken when its pid is
    given."""
    folder = os.path.join(OUT, name)
    data = os.path.join(folder, "home", ".local", "share")
    videos = os.path.join(folder, "videos")
    os.makedirs(os.path.join(data, "Mirelcap"), exist_ok=True)
    os.makedirs(videos, exist_ok=True)
    with open(os.path.join(data, "Mirelcap", "config.ini"), "w") as conf:
        conf.write("[start]\nfirst=false\n[video]\naudio_type=%d\nvideo_quality=1\n"
                   "video_format=0\noutput_path=%s\n[mark]\nmark_type=0\n" % (audio_type, videos))
        if session:
            conf.write(session.returning_user())
    log = os.path.join(OUT, name + ".log")
    home = os.path.join(folder, "home")
    env = dict(os.environ, HOME=home, XDG_DATA_HOME=data,
               XDG_CONFIG_HOME=os.path.join(home, ".config"),
               XDG_CACHE_HOME=os.path.join(home, ".cache"), BENCH_FFMPEG_LOG=log)
    if server:
        env["PULSE_SERVER"] = server
    if session:
        env.update(session.environment)
    facts = {"load": load1()}
    recorder = subprocess.Popen([os.path.join(WORK, "Mirelcap")], cwd=WORK, env=env,
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    pid = recorder.pid
    meter = TreeMeter(pid)
    wait_until(lambda: window_shown(pid, (367, 323)), "the main window")
    width, height = screen_size()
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
    if clock:
        clock.calibrate()
    # From the bar on: its device listing, the standby sound runs it starts
    # (counted whole), every segment, the save.
    meter.begin()
    server_before = process_cpu(display_server)
    time.sleep(1)
    clicks = [time.time()]
    xdotool("key", "F6")
    keys = list(clicks)
    for _ in range(pauses):
        time.sleep(seconds)
        keys.append(time.time())
        xdotool("key", "F8")
        time.sleep(pause_seconds)
        clicks.append(time.time())
        keys.append(clicks[-1])
        xdotool("key", "F8")
    time.sleep(seconds)
    stopped = time.time()
    keys.append(stopped)
    xdotool("key", "F7")
    saved = lambda: [f for f in os.listdir(videos) if f.endswith(".mp4")]
    # Finished when the file is there and nothing runs under the program on
    # its files any more (the one segment is copied into an ordinary MP4,
    # several are joined); the main window's level runs start again once it
    # is back, and go on. The tree is read from /proc alone, since asking the
    # X server for windows takes a while.
    finished = wait_until(lambda: saved() and not working_on(descendants(pid), videos),
                          "the saved file",
                          step=0.005, fatal=False) or time.time()
    cpu = meter.end()
    server_after = process_cpu(display_server)
    wait_until(lambda: window_shown(pid, (367, 323)), "the main window back", fatal=False)
    rss = rss_kb(pid, "VmHWM:")
    recorder.terminate()
    recorder.wait(30)
    if not saved():
        sys.exit("Mirelcap saved no file in " + videos)
    recorded = seconds * (pauses + 1)
    facts.update({"segments": [os.path.join(videos, saved()[0])], "clicks": clicks, "keys": keys,
                  "recorder_cpu_per_s": cpu["own"] / recorded,
                  "ffmpeg_cpu_per_s": cpu["children"] / recorded, "cpu_warning": cpu["warning"],
                  "recorder_peak_rss_kb": rss, "stop_to_file_s": finished - stopped,
                  "recorded_s": recorded, "rss_samples": meter.rss_within(clicks[0], stopped)})
    if server_before is not None and server_after is not None:
        facts["server_cpu_per_s"] = (server_after - server_before) / recorded
    facts["runs"], facts["sounds"] = ffmpeg_runs(log)
    return facts


def total_cpu(facts):
    parts = [facts.get(k) for k in ("recorder_cpu_per_s", "ffmpeg_cpu_per_s")]
    parts = [float(p) for p in parts if p is not None]
    return sum(parts) if parts else None


def recorded_seconds(facts):
    """The time between the keys that start or continue a segment and those
    that pause or stop it; else what the row says it recorded."""
    keys = facts.get("keys", [])
    if len(keys) >= 2 and len(keys) % 2 == 0:
        return sum(keys[i + 1] - keys[i] for i in range(0, len(keys), 2))
    return facts.get("recorded_s")


def analyse(facts, moving=True):
    # CPU per recorded second by the keys' own times.
    recorded = recorded_seconds(facts)
    if recorded and facts.get("recorded_s"):
        for key in ("recorder_cpu_per_s", "ffmpeg_cpu_per_s"):
            if facts.get(key) is not None:
                facts[key] = float(facts[key]) * float(facts["recorded_s"]) / recorded
        facts["recorded_s"] = recorded
    file = facts.get("joined") or facts["segments"][0]
    frames, duration, distinct = frame_figures(file)
    shades = brightness(file) if moving else []
    pairs = markers(file, shades) if moving else []
    runs = facts.get("runs", [])
    recorder = facts.get("recorder_cpu_per_s")
    figures = {
        "load": facts.get("load"),
        "fps": frames / duration if duration else 0,
        "distinct_fps": distinct / duration if duration else 0,
        "recorder_cpu": None if recorder is None else float(recorder),
        "ffmpeg_cpu": float(facts.get("ffmpeg_cpu_per_s") or 0),
        "total_cpu": total_cpu(facts),
        "rss_mb": float(facts.get("recorder_peak_rss_kb") or 0) / 1024,
        "stop_to_file": float(facts.get("stop_to_file_s", 0)),
        "offset_start": offset_ms(pairs, 0),
        "offset_60": offset_ms(pairs, 60) if duration > 60 else None,
        "offset_end": offset_ms(pairs, duration),
        "missing": float(facts["recorded_s"]) - duration if "recorded_s" in facts else None,
        "markers": len(pairs),
        "rss_samples": facts.get("rss_samples"),
        "server_cpu": facts.get("server_cpu_per_s"),
    }
    if facts.get("cpu_warning"):
        print("  warning: " + facts["cpu_warning"], flush=True)
    clicks = facts.get("clicks", [])
    if runs:
        frames_counted = sum(run["frame"] for run in runs)
        figures["dup_drop"] = 100.0 * sum(run["dup"] + run["drop"] for run in runs) / \
            max(frames_counted, 1)

        def after(run, click):
            # A picture stream counting from the program's own key moment
            # gives the time after that moment directly.
            return run["video"] - click if run["absolute"] else run["video"]
        figures["first_frame"] = after(runs[0], clicks[0]) if clicks else None
        if figures["first_frame"] is not None:
            figures["first_frame_shown"] = "%.3f%s" % (figures["first_frame"],
                                                      "" if runs[0]["absolute"] else "*")
        figures["resume"] = [after(run, click) for run, click in zip(runs[1:], clicks[1:])]
        figures["frame_clock"] = "wall clock" if runs[0]["absolute"] else "program's key moment"
        if runs[0]["absolute"]:
            before = [start for start in facts.get("sounds", []) if start <= runs[0]["video"]]
            figures["sound_lead_ms"] = (runs[0]["video"] - max(before)) * 1000 if before else None
    clock = facts.get("flash_clock")
    if moving and clicks and clock:
        figures["first_picture"] = first_picture(file, shades, clicks[0], clock)
        figures["flash_slip_ms"] = None if clock.slip() is None else clock.slip() * 1000
        figures["first_picture_shown"] = flagged(figures["first_picture"], clock)
    # Segment by segment when the segments were kept (the bar's runs).
    keys = facts.get("keys", [])
    if len(facts["segments"]) > 1 or facts.get("joined"):
        segments = facts["segments"]
        figures["segment_missing"] = []
        figures["segment_first_picture"] = []
        for index, segment in enumerate(segments):
            if 2 * index + 1 < len(keys):
                length = keys[2 * index + 1] - keys[2 * index]
                figures["segment_missing"].append(length - video_span(segment))
            if moving and index < len(clicks) and clock:
                figures["segment_first_picture"].append(
                    first_picture(segment, brightness(segment), clicks[index], clock))
        figures["segment_first_picture_shown"] = [
            flagged(value, clock) for value in figures["segment_first_picture"]]
    return figures


# The flashes slipped this far between two readings: the figures they place
# are marked as rough.
ROUGH_SLIP_S = 0.1
ROUGH_NOTE = ("  ? the player's flashes slipped more than %.1f s between two readings of "
              "the screen: rough." % ROUGH_SLIP_S)


def flagged(value, clock):
    """A flash figure, marked "?" when the flashes slipped too far to trust it."""
    if value is None:
        return "-"
    step = clock.largest_step() if clock else None
    return "%.3f%s" % (value, "?" if step is not None and step > ROUGH_SLIP_S else "")


def show(value, form):
    return "-" if value is None else form % value


def ratio(figures, against):
    if not figures.get("total_cpu") or not against or not against.get("total_cpu"):
        return None
    return figures["total_cpu"] / against["total_cpu"]


def memory(samples):
    """RSS through a recording: max, and the mean of its first and last
    minute (a third of it when shorter than three minutes)."""
    if not samples:
        return None
    start, end = samples[0][0], samples[-1][0]
    window = min(60.0, (end - start) / 3)
    first = [own for t, own, _ in samples if t <= start + window]
    last = [own for t, own, _ in samples if t >= end - window]
    return {"max": max(own for _, own, _ in samples) / 1024,
            "first": statistics.mean(first) / 1024, "last": statistics.mean(last) / 1024,
            "tree_max": max(tree for _, _, tree in samples) / 1024, "window": window,
            "length": end - start}


# ---------------------------------------------------------------- the tables

RELATIVE_NOTE = ("  * the picture run's input (the program's stream) is stamped from the "
                 "program's own key moment: the\n    flash row measures from the key.")


def print_table(title, results, columns, rows, peer_name=None, plain_name=None):
    print("\n" + title)
    print("%-42s" % "" + "".join("%15s" % c for c in columns))
    peer_figures = results.get(peer_name) if peer_name else None
    plain_figures = results.get(plain_name) if plain_name else None
    for label, key, form in rows:
        values = []
        for column in columns:
            figures = results[column]
            if key == "vs_peer":
                value = ratio(figures, peer_figures) if column != peer_name else None
            elif key == "vs_plain":
                value = ratio(figures, plain_figures) if column != plain_name else None
            else:
                value = figures.get(key)
            values.append(show(value, form))
        print("%-42s" % label + "".join("%15s" % v for v in values))
    if any(results[c].get("frame_clock") == "program's key moment" for c in columns):
        print(RELATIVE_NOTE)
    if any(results[c].get("first_picture_shown", "").endswith("?") for c in columns):
        print(ROUGH_NOTE)


CPU_ROWS = [
    ("CPU-s per recorded s, every process", "total_cpu", "%.3f"),
    ("  the recorder's process, all threads", "recorder_cpu", "%.3f"),
    ("  its child processes (ffmpeg runs)", "ffmpeg_cpu", "%.3f"),
    ("  total against SSR", "vs_peer", "%.2f"),
    ("  total against plain ffmpeg", "vs_plain", "%.2f"),
]


def with_calibration(what, action):
    """A row of the moving picture, the flashes placed on the wall clock
    before it (the program's rows: once its bar is up) and after it."""
    clock = FlashClock()
    progress(what)
    facts = action(clock)
    clock.calibrate()
    facts["flash_clock"] = clock
    if len(clock.onsets) < 2:
        print("  warning: a flash was not found on the screen", flush=True)
    return facts


def on_wayland():
    """The moving picture without sound recorded by the program on this X
    server and on the GNOME Wayland desktop (its screen through the desktop
    portal), each with its display server's CPU over the same window."""
    figures = {}
    progress("Mirelcap on X11 (Xvfb), moving picture without sound, %d s" % SECONDS)
    figures["X11 (Xvfb)"] = analyse(program(
        SECONDS, "program-x11", audio_type=3,
        display_server=find_process("Xvfb", os.environ.get("DISPLAY", ""))))
    desktop = GnomeDesktop(os.environ["BENCH_GNOME_ENV"])
    with desktop.x_display():
        gnome_player = start_player(desktop.environment["PULSE_SERVER"])
        progress("Mirelcap on Wayland (GNOME, desktop portal), moving picture without sound, "
                 "%d s" % SECONDS)
        figures["Wayland (GNOME)"] = analyse(program(
            SECONDS, "program-wayland", audio_type=3, session=desktop,
            display_server=GnomeDesktop.compositor_pid()))
        stop_player(gnome_player)
    return figures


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
        long_run = analyse(with_calibration(
            "Mirelcap on %s: %d s" % (name, LONG_SECONDS),
            lambda clock: program(LONG_SECONDS, "program-long-" + name, server, clock=clock)))
        paused = analyse(with_calibration(
            "Mirelcap on %s: %d segments of %d s" % (name, PAUSES + 1, PAUSED_SECONDS),
            lambda clock: program(PAUSED_SECONDS, "program-paused-" + name, server, PAUSES,
                                  clock=clock)))
        figures[name] = (long_run, paused)
    return player, figures


def show_per_server(figures):
    names = list(figures)
    print("\nMirelcap by sound server%10s" % "" + "".join("%16s" % n for n in names))
    rows = [
        ("load average at the start", 0, "load", "%s"),
        ("first frame after the key (log), s", 0, "first_frame", "%.3f"),
        ("first picture after the key (flash), s", 0, "first_picture_shown", "%s"),
        ("  the flashes' slip over the run, ms", 0, "flash_slip_ms", "%+.0f"),
        ("A/V offset at start, ms", 0, "offset_start", "%+.0f"),
        ("A/V offset after 60 s, ms", 0, "offset_60", "%+.0f"),
        ("CPU-s per s, every process", 0, "total_cpu", "%.3f"),
        ("  recorder's process / children", 0, "cpu_parts", "%s"),
        ("peak RSS of the recorder, MB", 0, "rss_mb", "%.1f"),
        ("with pauses: load average", 1, "load", "%s"),
        ("  offset at start, ms", 1, "offset_start", "%+.0f"),
        ("  offset after five pauses, ms", 1, "offset_end", "%+.0f"),
        ("  recorded - file duration, s", 1, "missing", "%.2f"),
        ("  markers found", 1, "markers", "%d"),
        ("  CPU-s per s, every process", 1, "total_cpu", "%.3f"),
    ]
    for name in names:
        for run in figures[name]:
            run["cpu_parts"] = "%s/%.3f" % (show(run.get("recorder_cpu"), "%.3f"),
                                            run["ffmpeg_cpu"])
    for title, run, key, form in rows:
        print("%-42s" % title + "".join("%16s" % show(figures[n][run].get(key), form)
                                        for n in names))
    if any(figures[n][0].get("first_picture_shown", "").endswith("?") for n in names):
        print(ROUGH_NOTE)


def rows_wanted():
    wanted = os.environ.get("BENCH_ROWS")
    rows = set(wanted.split(",")) if wanted else {
        "sound", "nosound", "still", "both", "join", "long", "servers", "wayland"}
    if os.environ.get("BENCH_LONG"):
        rows.add("memory")
    if os.environ.get("BENCH_ONLY_SERVERS"):
        rows = {"servers"}
    if not os.environ.get("BENCH_GNOME_ENV"):
        rows.discard("wayland")
    return rows


def main():
    rows = rows_wanted()
    print("load average before: %s" % load(), flush=True)
    player = start_player()
    sound, nosound, still, memory_runs = {}, {}, {}, {}
    joined_facts = joined = long_direct = long_bar = None
    by_server = {}
    wayland = {}
    if "sound" in rows:
        sound["plain ffmpeg"] = analyse(with_calibration(
            "plain ffmpeg, system sound, %d s" % SECONDS,
            lambda clock: plain_ffmpeg("plain-sound", SECONDS, True, clock)))
        sound["Mirelcap"] = analyse(with_calibration(
            "Mirelcap, system sound, %d s" % SECONDS, lambda clock: program(SECONDS, clock=clock)))
        progress("SimpleScreenRecorder, system sound, %d s" % SECONDS)
        sound["SSR"] = analyse(peer("ssr-sound", SECONDS))
    if "both" in rows:
        sound["Mirelcap both"] = analyse(with_calibration(
            "Mirelcap (bar) with system sound and microphone, %d s" % SECONDS,
            lambda clock: recordbench("bar-both", ["bar", "2", "1", str(SECONDS)], clock)))
    if "join" in rows:
        joined_facts = with_calibration(
            "Mirelcap (bar), %d segments of %d s with pauses of %d s, and the join" %
            (SEGMENTS, SECONDS, JOIN_PAUSE_SECONDS),
            lambda clock: recordbench("bar-join", ["bar", "0", str(SEGMENTS), str(SECONDS),
                                                 str(JOIN_PAUSE_SECONDS)], clock))
        joined = analyse(joined_facts)
    if "long" in rows:
        long_direct = analyse(with_calibration(
            "plain ffmpeg, %d s, for the offset after 60 s" % LONG_SECONDS,
            lambda clock: plain_ffmpeg("plain-long", LONG_SECONDS, True, clock)))
        long_bar = analyse(with_calibration(
            "Mirelcap (bar), %d s, for the offset after 60 s" % LONG_SECONDS,
            lambda clock: recordbench("bar-long", ["bar", "0", "1", str(LONG_SECONDS)], clock)))
    if "nosound" in rows:
        nosound["plain ffmpeg"] = analyse(with_calibration(
            "plain ffmpeg, moving picture without sound, %d s" % SECONDS,
            lambda clock: plain_ffmpeg("plain-nosound", SECONDS, False, clock)))
        nosound["Mirelcap"] = analyse(with_calibration(
            "Mirelcap, moving picture without sound, %d s" % SECONDS,
            lambda clock: program(SECONDS, "program-nosound", audio_type=3, clock=clock)))
        progress("SimpleScreenRecorder, moving picture without sound, %d s" % SECONDS)
        nosound["SSR"] = analyse(peer("ssr-nosound", SECONDS, sound=False))
    if "memory" in rows:
        memory_runs["Mirelcap %d s, system sound" % MEMORY_SECONDS] = analyse(with_calibration(
            "Mirelcap, system sound, %d s, for its memory" % MEMORY_SECONDS,
            lambda clock: program(MEMORY_SECONDS, "program-memory", clock=clock)))
    if "still" in rows:
        stop_player(player)
        terminal = start_terminal()
        progress("plain ffmpeg, still desktop, %d s" % SECONDS)
        still["plain ffmpeg"] = analyse(plain_ffmpeg("plain-still", SECONDS, False), False)
        progress("Mirelcap, still desktop, %d s" % SECONDS)
        still["Mirelcap"] = analyse(program(SECONDS, "program-still", audio_type=3), False)
        progress("SimpleScreenRecorder, still desktop, %d s" % SECONDS)
        still["SSR"] = analyse(peer("ssr-still", SECONDS, sound=False), False)
        terminal.terminate()
        terminal.wait(30)
        player = start_player()
    if "servers" in rows:
        player, by_server = per_server(player)
    if "wayland" in rows:
        wayland = on_wayland()
    stop_player(player)
    after = load()

    common = [("load average (1 min) at the row's start", "load", "%s"),
              ("frames per second", "fps", "%.2f"),
              ("  without duplicates", "distinct_fps", "%.2f")]
    timing = [("peak RSS of the recorder, MB", "rss_mb", "%.1f"),
              ("first frame after key/launch (log), s", "first_frame_shown", "%s"),
              ("stop to saved file, s", "stop_to_file", "%.3f")]
    flash = [("first picture after key (flash), s", "first_picture_shown", "%s"),
             ("  the flashes' slip over the row, ms", "flash_slip_ms", "%+.0f")]
    if sound:
        columns = [c for c in ("plain ffmpeg", "Mirelcap", "SSR", "Mirelcap both") if c in sound]
        print_table("Moving picture 1920x1080, system sound (%d s)" % SECONDS, sound, columns,
                    common + [("  dup + drop (ffmpeg's counters) %", "dup_drop", "%.2f")] +
                    CPU_ROWS + timing + flash +
                    [("A/V offset at start, ms (+ late)", "offset_start", "%+.0f"),
                     ("sound opened before the picture, ms", "sound_lead_ms", "%.0f")],
                    "SSR", "plain ffmpeg")
    if nosound:
        print_table("Moving picture 1920x1080, no sound (%d s)" % SECONDS, nosound,
                    list(nosound), common + CPU_ROWS + timing + flash, "SSR", "plain ffmpeg")
    if still:
        print_table("Still desktop (full-screen terminal, its clock changes once a second), "
                    "no sound (%d s)" % SECONDS, still, list(still), common + CPU_ROWS + timing,
                    "SSR", "plain ffmpeg")
    if long_direct and long_bar:
        print("\nA/V offset after 60 s, ms (+ late): plain ffmpeg %s (start %s), Mirelcap %s "
              "(start %s)" % (show(long_direct["offset_60"], "%+.0f"),
                              show(long_direct["offset_start"], "%+.0f"),
                              show(long_bar["offset_60"], "%+.0f"),
                              show(long_bar["offset_start"], "%+.0f")))
    if joined:
        print("\nMirelcap (bar), %d segments of %d s (load average %s at its start):"
              % (SEGMENTS, SECONDS, joined["load"]))
        print("  first frame after the start click and each continue (log): %s s" %
              ", ".join("%.3f" % r for r in [joined.get("first_frame")] + joined.get("resume", [])
                        if r is not None))
        print("  first picture after the start click and each continue (flash): %s s "
              "(the flashes slipped %s ms over the row)" %
              (", ".join(joined.get("segment_first_picture_shown", [])),
               show(joined.get("flash_slip_ms"), "%+.0f")))
        print("  recorded - file duration by segment: %s s" %
              ", ".join("%.3f" % r for r in joined.get("segment_missing", [])))
        print("  join %s s (%s), stop to the last segment's end %s s, stop to the finished "
              "joined file %s s" % (show(joined_facts.get("join_s"), "%.3f"),
                                    joined_facts.get("join_result"),
                                    show(joined_facts.get("stop_to_segments_s"), "%.3f"),
                                    show(joined_facts.get("stop_to_file_s"), "%.3f")))
        print("  joined file %.2f frames/s (%.2f without duplicates), recorded - its duration "
              "%s s, A/V offset at start %s ms, CPU-s per s %s (recorder %s, children %s)" %
              (joined["fps"], joined["distinct_fps"], show(joined["missing"], "%.3f"),
               show(joined["offset_start"], "%+.0f"), show(joined["total_cpu"], "%.3f"),
               show(joined["recorder_cpu"], "%.3f"), show(joined["ffmpeg_cpu"], "%.3f")))
    if by_server:
        show_per_server(by_server)
    if wayland:
        print_table("Moving picture 1920x1080, no sound (%d s), by desktop: the display server "
                    "draws the picture on X11, and on Wayland also hands it over" % SECONDS,
                    wayland, list(wayland), common + CPU_ROWS[:3] + [
                        ("  the display server's own", "server_cpu", "%.3f")])

    # Memory: every run of the program, sampled while it recorded.
    runs = {}
    for group, label in ((sound, "moving, sound"), (nosound, "moving, no sound"),
                         (still, "still desktop")):
        if "Mirelcap" in group:
            runs["Mirelcap %s" % label] = group["Mirelcap"]
    for name, (long_run, paused) in by_server.items():
        runs["Mirelcap on %s, %d s" % (name, LONG_SECONDS)] = long_run
        runs["Mirelcap on %s, paused" % name] = paused
    runs.update(memory_runs)
    if runs:
        print("\nRecorder's memory (RSS of its process, sampled every 0.5 s while recording), MB")
        print("%-36s%8s%8s%8s%8s%8s%10s%8s" % ("run", "load", "peak", "max", "first", "last",
                                               "window s", "+ffmpeg"))
        for name, figures in runs.items():
            mem = memory(figures.get("rss_samples"))
            if mem:
                print("%-36s%8s%8.1f%8.1f%8.1f%8.1f%10.0f%8.1f" % (
                    name, figures["load"] or "", figures["rss_mb"], mem["max"],
                    mem["first"], mem["last"], mem["window"], mem["tree_max"]))

    print("\nFigures the targets are checked by")
    for title, group in (("moving, sound", sound), ("moving, no sound", nosound),
                         ("still desktop", still)):
        if "Mirelcap" in group and "SSR" in group:
            print("  total CPU per recorded s against SSR, %s: %s (%s / %s)" % (
                title, show(ratio(group["Mirelcap"], group["SSR"]), "%.2f"),
                show(group["Mirelcap"]["total_cpu"], "%.3f"),
                show(group["SSR"]["total_cpu"], "%.3f")))
    starts = [(n, g["Mirelcap"]) for n, g in (("sound", sound), ("no sound", nosound),
                                               ("still", still)) if "Mirelcap" in g]
    starts += [("on " + n, runs_[0]) for n, runs_ in by_server.items()]
    if starts:
        print("  first frame after the start key (log / flash), s: " + ", ".join(
            "%s %s/%s" % (n, f.get("first_frame_shown", "-"), f.get("first_picture_shown", "-"))
            for n, f in starts))
    if joined:
        print("  first frame after each continue (bar; log%s / flash), s: " % (
            " *" if joined.get("frame_clock") == "program's key moment" else "") + ", ".join(
            "%s/%s" % (show(log, "%.3f"), seen) for log, seen in
            zip(joined.get("resume", []), joined.get("segment_first_picture_shown", [])[1:])))
    for name, (_, paused) in by_server.items():
        print("  first frame after each continue (keys, on %s; log), s: %s%s" %
              (name, ", ".join("%.3f" % r for r in paused.get("resume", [])),
               "" if paused.get("frame_clock") != "program's key moment" else " *"))
    if any(f.get("frame_clock") == "program's key moment"
           for f in [joined or {}] + [p for p, _ in by_server.values()] +
           [g["Mirelcap"] for g in (sound, nosound, still) if "Mirelcap" in g]):
        print(RELATIVE_NOTE)
    shown = [f.get("first_picture_shown", "") for _, f in starts] + \
        (joined or {}).get("segment_first_picture_shown", [])
    if any(value.endswith("?") for value in shown):
        print(ROUGH_NOTE)
    if joined:
        print("  recorded - file duration per segment (bar), s: " +
              ", ".join("%.3f" % r for r in joined.get("segment_missing", [])))
    for name, (_, paused) in by_server.items():
        print("  recorded - file duration, %d segments of %d s by keys on %s: %s s" %
              (PAUSES + 1, PAUSED_SECONDS, name, show(paused["missing"], "%.3f")))
    if "Mirelcap" in sound:
        print("  stop to saved file, one segment: %.3f s" % sound["Mirelcap"]["stop_to_file"])
    if joined_facts:
        print("  stop to saved file, %d segments of %d s: %s s" %
              (SEGMENTS, SECONDS, show(joined_facts.get("stop_to_file_s"), "%.3f")))
    peaks = [(name, f["rss_mb"]) for name, f in runs.items() if f.get("rss_mb")]
    if peaks:
        name, peak = max(peaks, key=lambda item: item[1])
        print("  peak RSS of the recorder: %.1f MB (%s)" % (peak, name))
    for name, (_, paused) in by_server.items():
        print("  sound against picture through five pauses on %s: %s ms at the first marker, "
              "%s ms at the last (%d markers)" % (name, show(paused["offset_start"], "%+.0f"),
                                                  show(paused["offset_end"], "%+.0f"),
                                                  paused["markers"]))
    if len(wayland) == 2:
        x11, on_gnome = wayland.values()
        print("  total CPU per recorded s, Wayland (GNOME portal) against X11: %s (%s / %s); "
              "with each display server's own: %s / %s" % (
                  show(ratio(on_gnome, x11), "%.2f"), show(on_gnome["total_cpu"], "%.3f"),
                  show(x11["total_cpu"], "%.3f"),
                  show((on_gnome["total_cpu"] or 0) + (on_gnome["server_cpu"] or 0), "%.3f"),
                  show((x11["total_cpu"] or 0) + (x11["server_cpu"] or 0), "%.3f")))
    print("load average after: " + after)


main()
