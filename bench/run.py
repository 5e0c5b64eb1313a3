#!/usr/bin/env python3
"""Records with plain ffmpeg, with Mirelcap (the program driven by keys and
the mouse, and its recording bar driven in recordbench) and with
SimpleScreenRecorder, on the moving picture and on a still desktop run.sh's
display shows, then prints their figures side by side.

Usage: run.py WORK_DIR OUTPUT_DIR FIGURES (release.sh prepares the folders);
the figures go to FIGURES as JSON, for report.py.
BENCH_SECONDS (20), BENCH_LONG_SECONDS (65) and BENCH_PAUSED_SECONDS (10)
shorten the runs for a try; BENCH_ONLY_SERVERS=1 runs only the rows by sound
server; BENCH_ROWS picks rows by name (comma-separated: sound, nosound, still,
both, join, long, servers, wayland, memory); BENCH_LONG=1 adds the memory
row, a recording of BENCH_MEMORY_SECONDS (600). The wayland row needs the
GNOME session run.sh starts (BENCH_GNOME_ENV names its environment file)."""
import json
import os
import re
import subprocess
import sys
import threading
import time

from measure import (FFMPEG, MARKER_PERIOD, FlashClock, TreeMeter, _run, descendants, working_on,
                     ffmpeg_runs, find_process, load, load1, process_cpu, progress, rss_kb)
from gnome import GnomeDesktop
from media import brightness, first_picture, frame_figures, markers, offset_ms, video_span
from report import ROUGH_SLIP_S

WORK, OUT, FIGURES = sys.argv[1], sys.argv[2], sys.argv[3]
# The release the figures are said to come from (release.sh names it).
RELEASE = os.environ.get("BENCH_RELEASE", "this system")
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


# SimpleScreenRecorder 0.4.4 against ffmpeg 7 (Debian 13's) cannot open the
# AAC encoder: it hands over a stereo layout without a channel order, which
# that encoder refuses. Its sound is then encoded with Opus at the same rate.
PEER_SOUND_CODECS = ("aac", "libopus")
PEER_STARTED = "[PageRecord::StartInput] Started input."
PEER_FAILED = "[PageRecord::StartOutput] Error:"


def peer_settings(folder, sound, codec):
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
audio_codec_av={codec}
audio_kbit_rate=128

[welcome]
skip_page=true
""")
    return settings, output


class Peer:
    """SimpleScreenRecorder started from a settings file, its lines read as
    they come with the moment each came."""

    def __init__(self, settings, env):
        self.process = subprocess.Popen(
            ["simplescreenrecorder", "--settingsfile=" + settings, "--no-systray",
             "--start-hidden", "--start-recording"], stdin=subprocess.PIPE,
            stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True, bufsize=1, env=env)
        self.lines = []
        threading.Thread(target=lambda: [self.lines.append((time.time(), line))
                                         for line in self.process.stdout], daemon=True).start()

    def wait_for(self, *texts):
        """The first of the texts it says and when, or the end on none."""
        for _ in range(1200):
            for stamp, line in list(self.lines):
                for text in texts:
                    if text in line:
                        return text, stamp
            time.sleep(0.05)
        sys.exit("SimpleScreenRecorder never said " + " or ".join(texts) + ":\n" + self.said())

    def said(self):
        return "".join(line for _, line in self.lines)

    def say(self, command):
        self.process.stdin.write(command + "\n")
        self.process.stdin.flush()


def peer(name, seconds, sound=True):
    """SimpleScreenRecorder from its own settings file, driven on its stdin.
    Its process (encoders and inputs are its threads) and any children count,
    from "Started input" to "Stopped page"."""
    folder = os.path.join(OUT, name)
    os.makedirs(os.path.join(folder, "home"), exist_ok=True)
    env = dict(os.environ, HOME=os.path.join(folder, "home"))
    facts = {"load": load1()}
    for codec in PEER_SOUND_CODECS if sound else PEER_SOUND_CODECS[:1]:
        settings, output = peer_settings(folder, sound, codec)
        recorder = Peer(settings, env)
        meter = TreeMeter(recorder.process.pid)
        said, _ = recorder.wait_for(PEER_STARTED, PEER_FAILED)
        if said == PEER_STARTED:
            break
        recorder.process.kill()
        recorder.process.wait(30)
        # A file left by the failed start would stop the next one.
        if os.path.exists(output):
            os.remove(output)
        # Its lines are coloured for a terminal.
        errors = [re.sub(r"\x1b\[[0-9;]*m", "", line).strip()
                  for line in recorder.said().splitlines()
                  if "Error" in line or "Unsupported" in line]
        print("  warning: SimpleScreenRecorder could not start with %s sound: %s" %
              (codec, "; ".join(errors)), flush=True)
    else:
        sys.exit("SimpleScreenRecorder could not record with any of " + ", ".join(PEER_SOUND_CODECS))
    if sound:
        facts["peer_sound_codec"] = codec
    meter.begin()
    started = time.time()
    time.sleep(seconds)
    stopped = time.time()
    recorder.say("record-save")
    _, finished = recorder.wait_for("[PageRecord::StopPage] Stopped page.")
    cpu = meter.end()
    rss = rss_kb(recorder.process.pid, "VmHWM:")
    recorder.say("quit")
    recorder.process.wait(60)
    with open(os.path.join(folder, "ssr.log"), "w") as log:
        log.write(recorder.said())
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
        "sound_codec": facts.get("peer_sound_codec"),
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


def flagged(value, clock):
    """A flash figure, marked "?" when the flashes slipped too far to trust it."""
    if value is None:
        return "-"
    step = clock.largest_step() if clock else None
    return "%.3f%s" % (value, "?" if step is not None and step > ROUGH_SLIP_S else "")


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
            display_server=desktop.compositor_pid()))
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
    before = load()
    print("%s: load average before: %s" % (RELEASE, before), flush=True)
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
    figures = {"release": RELEASE, "seconds": SECONDS, "long_seconds": LONG_SECONDS,
               "segments": SEGMENTS, "pauses": PAUSES, "paused_seconds": PAUSED_SECONDS,
               "load_before": before, "load_after": load(), "sound": sound, "nosound": nosound,
               "still": still, "memory": memory_runs, "servers": by_server, "wayland": wayland,
               "long": [long_direct, long_bar] if long_direct and long_bar else None,
               "joined": joined,
               "join": {key: joined_facts.get(key) for key in (
                   "join_s", "join_result", "stop_to_segments_s", "stop_to_file_s")}
               if joined_facts else None}
    with open(FIGURES, "w") as handle:
        json.dump(figures, handle)


main()
