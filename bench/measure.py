"""What the bench measures with: the CPU and memory of a process tree,
ffmpeg's own log, and the moving picture's flashes on the wall clock."""
import os
import re
import subprocess
import threading
import time

FFMPEG = "/usr/bin/ffmpeg"
# The moving picture flashes white (and beeps) every this many seconds.
MARKER_PERIOD = 5.0
CLOCK_TICKS = os.sysconf("SC_CLK_TCK")
# Processes under a recorder that belong to the bench: the logger's tee (a
# child of the ffmpeg the logger execs, left to init when that ends).
BENCH_HELPERS = ("tee",)


def _run(command, **options):
    done = subprocess.run(command, capture_output=True, text=True, **options)
    return done.stdout + done.stderr


def load():
    return " ".join(open("/proc/loadavg").read().split()[:3])


def load1():
    return open("/proc/loadavg").read().split()[0]


def progress(text):
    print("%s ... (load average %s)" % (text, load()), flush=True)


def read_stat(pid):
    """(name, state, own CPU-s, reaped children's CPU-s) of a process: own is
    every thread's, the reaped children's what its waits collected."""
    with open("/proc/%d/stat" % pid) as stat:
        text = stat.read()
    name, rest = text.split("(", 1)[1].rsplit(")", 1)
    fields = rest.split()
    return (name, fields[0], (int(fields[11]) + int(fields[12])) / CLOCK_TICKS,
            (int(fields[13]) + int(fields[14])) / CLOCK_TICKS)


def find_process(program, argument, variable=None):
    """The pid of a running program given the argument (and started with the
    variable, "NAME=value", when one is given), or None."""
    for pid in filter(str.isdigit, os.listdir("/proc")):
        try:
            with open("/proc/%s/cmdline" % pid, "rb") as handle:
                arguments = handle.read().split(b"\0")
            if os.path.basename(arguments[0]) != program.encode() or \
                    argument.encode() not in arguments:
                continue
            if variable:
                with open("/proc/%s/environ" % pid, "rb") as handle:
                    if variable.encode() not in handle.read().split(b"\0"):
                        continue
        except OSError:
            continue
        return int(pid)
    return None


def process_cpu(pid):
    """Every thread's CPU-s of a process so far, or None without one."""
    try:
        return read_stat(pid)[2] if pid else None
    except OSError:
        return None


def rss_kb(pid, field="VmRSS:"):
    try:
        with open("/proc/%d/status" % pid) as status:
            for line in status:
                if line.startswith(field):
                    return int(line.split()[1])
    except OSError:
        pass
    return 0


def children_of(pid):
    """Children of every thread of the process (a thread that starts a child
    lists it under its own task)."""
    children = []
    try:
        tasks = os.listdir("/proc/%d/task" % pid)
    except OSError:
        return children
    for task in tasks:
        try:
            with open("/proc/%d/task/%s/children" % (pid, task)) as listing:
                children += [int(child) for child in listing.read().split()]
        except OSError:
            pass
    return children


def working_on(pids, folder):
    """The processes among pids whose command line names folder: the
    recording's runs and its join, not the main window's level runs."""
    found = []
    for pid in pids:
        try:
            with open("/proc/%d/cmdline" % pid, "rb") as cmdline:
                if folder.encode() in cmdline.read():
                    found.append(pid)
        except OSError:
            pass
    return found


def descendants(root):
    """Live processes under root, without the bench's own helpers."""
    found, todo = [], children_of(root)
    while todo:
        pid = todo.pop()
        try:
            with open("/proc/%d/comm" % pid) as comm:
                name = comm.read().strip()
        except OSError:
            continue
        if name in BENCH_HELPERS:
            continue
        found.append(pid)
        todo += children_of(pid)
    return found


class TreeMeter:
    """CPU and memory of a process and everything under it.

    CPU over a window = the root's own (all its threads) + what its waits for
    children collected (cutime + cstime: a child counts there once reaped,
    with its own reaped children, even one that started and ended between
    two samples) + the CPU of descendants still alive at the window's end.
    Children alive when the window opens count whole (the standby sound runs
    started ahead of the start key). A child counted alive is never counted
    again: once reaped it is in cutime, and only the end's live ones are
    added. The samples every half second check that: a descendant seen but
    gone at the end whose CPU is not in the reaped figure was not reaped by
    the tree (it is then counted from its last sample, and said so)."""

    def __init__(self, root, period=0.5):
        self.root = root
        self.period = period
        self.rss = []  # (time, recorder's RSS kB, whole tree's RSS kB)
        self.seen = {}  # pid: (name, CPU-s at its last sample)
        self.start = None
        self.result = None
        self._stop = threading.Event()
        self._thread = threading.Thread(target=self._sample, daemon=True)
        self._thread.start()

    def snapshot(self):
        name, state, own, reaped = read_stat(self.root)
        live = {}
        for pid in descendants(self.root):
            try:
                child, state, child_own, child_reaped = read_stat(pid)
            except (OSError, ValueError, IndexError):
                continue
            if state != "X":
                live[pid] = (child, child_own + child_reaped)
        return {"own": own, "reaped": reaped, "live": live, "time": time.time()}

    def _sample(self):
        while not self._stop.is_set():
            try:
                snap = self.snapshot()
            except (OSError, ValueError, IndexError):
                return  # the root has ended
            for pid, (name, cpu) in snap["live"].items():
                self.seen[pid] = (name, cpu)
            tree = rss_kb(self.root) + sum(rss_kb(pid) for pid in snap["live"])
            self.rss.append((snap["time"], rss_kb(self.root), tree))
            self._stop.wait(self.period)

    def begin(self):
        self.start = self.snapshot()
        for pid, (name, cpu) in self.start["live"].items():
            self.seen[pid] = (name, cpu)

    def end(self):
        """The window's CPU: own (the root's threads) and children."""
        finish = self.snapshot()
        self._stop.set()
        self._thread.join(5)
        own = finish["own"] - self.start["own"]
        reaped = finish["reaped"] - self.start["reaped"]
        live = sum(cpu for _, cpu in finish["live"].values())
        gone = {pid: cpu for pid, (_, cpu) in self.seen.items() if pid not in finish["live"]}
        # Samples see a child a little before it ends, so its reaped figure is
        # at least what was seen; a shortfall past sampling noise means
        # children were not reaped by the tree.
        seen_gone = sum(gone.values())
        warning = None
        if seen_gone > reaped + 0.05 + 0.02 * seen_gone:
            warning = ("children not reaped by the recorder: %.2f CPU-s seen, %.2f reaped; "
                       "counted from the samples" % (seen_gone, reaped))
            reaped = seen_gone
        self.result = {"own": own, "children": reaped + live, "window": (self.start["time"],
                                                                        finish["time"]),
                       "warning": warning, "live_at_end": sorted(finish["live"])}
        return self.result

    def rss_within(self, start, end):
        return [(t, own, tree) for t, own, tree in self.rss if start <= t <= end]


def ffmpeg_runs(log):
    """The runs in a logger file: picture runs (input x11grab, or nut from
    the program's pipe) with their input start time and dup/drop counters,
    and the start times of every sound input."""
    runs, sounds = [], []
    if not os.path.exists(log):
        return runs, sounds
    with open(log, errors="replace") as handle:
        text = handle.read()
    for block in text.split("=== run ")[1:]:
        inputs = re.findall(r"Input #\d+, (\w+), from '([^']*)':\n(?:  .*\n)*?"
                            r"  Duration: [^,]*, start: (-?[0-9.]+)", block)
        sounds += [float(start) for kind, _, start in inputs if kind == "pulse"]
        video = [(kind, float(start)) for kind, _, start in inputs if kind in ("x11grab", "nut")]
        if not video:
            continue
        last = lambda name: int((re.findall(name + r"=\s*(\d+)", block) or ["0"])[-1])
        kind, start = video[0]
        runs.append({"kind": kind, "video": start,
                     # x11grab stamps frames with the wall clock; the program's
                     # stream may count from its own key moment instead.
                     "absolute": start > 1e8,
                     "dup": last("dup"), "drop": last("drop"), "frame": last("frame")})
    return runs, sounds


class FlashClock:
    """Wall-clock moments of the moving picture's flashes, from short
    x11grabs of the screen (ffmpeg stamps grabbed frames with the wall
    clock). The flashes come every MARKER_PERIOD s of the player's clock, so
    one onset places them all; but the player's clock slips against the wall
    clock (it follows its sound, which a busy machine delays), so a row takes
    it right before its key, in its pauses where it has some, and after its
    end, and places the flashes in between by the two nearest."""

    def __init__(self):
        self.onsets = []  # wall-clock moments of flash onsets, one per calibration

    def calibrate(self):
        # -t on the input: with -copyts an output's -t counts from 1970.
        text = _run([FFMPEG, "-nostdin", "-hide_banner", "-nostats", "-f", "x11grab",
                     "-framerate", "30", "-t", "%.1f" % (MARKER_PERIOD + 0.6),
                     "-i", os.environ.get("DISPLAY", ":0"), "-copyts", "-vf",
                     "scale=64:36,signalstats,metadata=print:key=lavfi.signalstats.YAVG",
                     "-f", "null", "-"])
        bright = None
        # x11grab's pts are wall-clock microseconds (pts_time is too coarse).
        for stamp, value in re.findall(r"pts:(\d+)\s+pts_time:[^\n]*\n[^\n]*YAVG=([0-9.]+)",
                                       text):
            now_bright = float(value) > 200
            # An onset needs a dark frame before it.
            if now_bright and bright is False:
                self.onsets.append(int(stamp) / 1e6)
                return True
            bright = now_bright
        return False

    def _phases(self):
        """(onset, phase): each onset's flash schedule, its slip against the
        one before kept within half a period."""
        phases = []
        for onset in self.onsets:
            phase = onset
            if phases:
                before = phases[-1][1]
                shift = (onset - before) % MARKER_PERIOD
                phase = before + (shift - MARKER_PERIOD if shift > MARKER_PERIOD / 2 else shift)
            phases.append((onset, phase))
        return phases

    def slip(self):
        """How far the flashes moved from the first calibration to the last, s."""
        phases = self._phases()
        return phases[-1][1] - phases[0][1] if len(phases) > 1 else None

    def largest_step(self):
        """The largest slip between two calibrations one after the other, s:
        over about a tenth, the flashes between them are placed no better."""
        phases = self._phases()
        return max((abs(b[1] - a[1]) for a, b in zip(phases, phases[1:])), default=None)

    def flash_near(self, moment):
        """The flash nearest to a wall-clock moment."""
        phases = self._phases()
        if not phases:
            return None
        phase = phases[0][1] if moment <= phases[0][0] else phases[-1][1]
        for (t0, p0), (t1, p1) in zip(phases, phases[1:]):
            if t0 <= moment <= t1:
                phase = p0 + (p1 - p0) * (moment - t0) / max(t1 - t0, 1e-3)
        return phase + MARKER_PERIOD * round((moment - phase) / MARKER_PERIOD)
