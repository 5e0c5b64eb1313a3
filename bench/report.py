#!/usr/bin/env python3
"""Prints the figures run.py wrote on each release as one set of tables:
every figure beside the release it was measured on, its ratios against
plain ffmpeg and SSR taken from that release's own run.

Usage: report.py PART... where a PART is a release's figures (.json, from
run.py) or lines already worded (.txt, printed as they are)."""
import json
import statistics
import sys

# The flashes slipped this far between two readings: the figures they place
# are marked as rough.
ROUGH_SLIP_S = 0.1
ROUGH_NOTE = ("  ? the player's flashes slipped more than %.1f s between two readings of "
              "the screen: rough." % ROUGH_SLIP_S)
RELATIVE_NOTE = ("  * the picture run's input (the program's stream) is stamped from the "
                 "program's own key moment: the\n    flash row measures from the key.")
LABEL = "%-42s%-11s"

CPU_ROWS = [
    ("CPU-s per recorded s, every process", "total_cpu", "%.3f"),
    ("  the recorder's process, all threads", "recorder_cpu", "%.3f"),
    ("  its child processes (ffmpeg runs)", "ffmpeg_cpu", "%.3f"),
    ("  total against SSR", "vs_peer", "%.2f"),
    ("  total against plain ffmpeg", "vs_plain", "%.2f"),
]
COMMON = [("load average (1 min) at the row's start", "load", "%s"),
          ("frames per second", "fps", "%.2f"),
          ("  without duplicates", "distinct_fps", "%.2f")]
TIMING = [("peak RSS of the recorder, MB", "rss_mb", "%.1f"),
          ("first frame after key/launch (log), s", "first_frame_shown", "%s"),
          ("stop to saved file, s", "stop_to_file", "%.3f")]
FLASH = [("first picture after key (flash), s", "first_picture_shown", "%s"),
         ("  the flashes' slip over the row, ms", "flash_slip_ms", "%+.0f")]
PER_SERVER_ROWS = [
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


def relative(figures):
    return figures.get("frame_clock") == "program's key moment"


def rough(figures):
    return figures.get("first_picture_shown", "").endswith("?")


def ordered_union(lists):
    seen = []
    for names in lists:
        seen += [name for name in names if name not in seen]
    return seen


def print_table(title, tables, rows, peer_name=None, plain_name=None):
    """One table of several releases' runs: (release, {column: figures})
    each, a row's figures on one line per release."""
    tables = [(release, results) for release, results in tables if results]
    if not tables:
        return
    columns = ordered_union(list(results) for _, results in tables)
    print("\n" + title)
    print(LABEL % ("", "release") + "".join("%16s" % c for c in columns))
    for label, key, form in rows:
        for index, (release, results) in enumerate(tables):
            values = []
            for column in columns:
                figures = results.get(column)
                if figures is None:
                    value = None
                elif key == "vs_peer":
                    value = ratio(figures, results.get(peer_name)) if column != peer_name else None
                elif key == "vs_plain":
                    value = ratio(figures, results.get(plain_name)) if column != plain_name else None
                else:
                    value = figures.get(key)
                values.append(show(value, form))
            print(LABEL % (label if index == 0 else "", release) +
                  "".join("%16s" % v for v in values))
    everything = [f for _, results in tables for f in results.values()]
    if any(relative(f) for f in everything):
        print(RELATIVE_NOTE)
    if any(rough(f) for f in everything):
        print(ROUGH_NOTE)
    for release, results in tables:
        codec = (results.get(peer_name) or {}).get("sound_codec")
        if codec and codec != "aac":
            print("  %s: SSR's sound is %s at the same rate: that SSR cannot open ffmpeg's AAC "
                  "encoder there." % (release, codec))


def print_per_server(parts):
    tables = [(part["release"], part["servers"]) for part in parts if part.get("servers")]
    if not tables:
        return
    names = ordered_union(list(servers) for _, servers in tables)
    print("\nMirelcap by sound server" + " " * 29 + "".join("%16s" % n for n in names))
    for _, servers in tables:
        for runs in servers.values():
            for run in runs:
                run["cpu_parts"] = "%s/%.3f" % (show(run.get("recorder_cpu"), "%.3f"),
                                                run["ffmpeg_cpu"])
    for title, run, key, form in PER_SERVER_ROWS:
        for index, (release, servers) in enumerate(tables):
            print(LABEL % (title if index == 0 else "", release) + "".join(
                "%16s" % show(servers[n][run].get(key) if n in servers else None, form)
                for n in names))
    if any(rough(runs[0]) for _, servers in tables for runs in servers.values()):
        print(ROUGH_NOTE)


def print_joined(part):
    joined, facts = part.get("joined"), part.get("join") or {}
    if not joined:
        return
    print("\n%s: Mirelcap (bar), %d segments of %d s (load average %s at its start):"
          % (part["release"], part["segments"], part["seconds"], joined["load"]))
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
          "joined file %s s" % (show(facts.get("join_s"), "%.3f"), facts.get("join_result"),
                                show(facts.get("stop_to_segments_s"), "%.3f"),
                                show(facts.get("stop_to_file_s"), "%.3f")))
    print("  joined file %.2f frames/s (%.2f without duplicates), recorded - its duration "
          "%s s, A/V offset at start %s ms, CPU-s per s %s (recorder %s, children %s)" %
          (joined["fps"], joined["distinct_fps"], show(joined["missing"], "%.3f"),
           show(joined["offset_start"], "%+.0f"), show(joined["total_cpu"], "%.3f"),
           show(joined["recorder_cpu"], "%.3f"), show(joined["ffmpeg_cpu"], "%.3f")))


def program_runs(part):
    """Every run of the program whose memory was sampled, by name."""
    runs = {}
    for group, label in (("sound", "moving, sound"), ("nosound", "moving, no sound"),
                         ("still", "still desktop")):
        if "Mirelcap" in part.get(group, {}):
            runs["Mirelcap %s" % label] = part[group]["Mirelcap"]
    for name, (long_run, paused) in part.get("servers", {}).items():
        runs["Mirelcap on %s, %d s" % (name, part["long_seconds"])] = long_run
        runs["Mirelcap on %s, paused" % name] = paused
    runs.update(part.get("memory", {}))
    return runs


def print_memory(parts):
    lines = []
    for part in parts:
        for name, figures in program_runs(part).items():
            mem = memory(figures.get("rss_samples"))
            if mem:
                lines.append("%-36s%-11s%8s%8.1f%8.1f%8.1f%8.1f%10.0f%8.1f" % (
                    name, part["release"], figures["load"] or "", figures["rss_mb"], mem["max"],
                    mem["first"], mem["last"], mem["window"], mem["tree_max"]))
    if lines:
        print("\nRecorder's memory (RSS of its process, sampled every 0.5 s while recording), MB")
        print("%-36s%-11s%8s%8s%8s%8s%8s%10s%8s" % ("run", "release", "load", "peak", "max",
                                                    "first", "last", "window s", "+ffmpeg"))
        print("\n".join(lines))


def starts_of(part):
    """The program's runs from its start key, by what they recorded."""
    starts = [(name, part[group]["Mirelcap"]) for group, name in
              (("sound", "sound"), ("nosound", "no sound"), ("still", "still"))
              if "Mirelcap" in part.get(group, {})]
    return starts + [("on " + n, runs[0]) for n, runs in part.get("servers", {}).items()]


def targets(part):
    """The lines of the figures the targets are checked by, of one release."""
    sound, nosound, still = (part.get(g, {}) for g in ("sound", "nosound", "still"))
    joined, facts, servers = part.get("joined"), part.get("join"), part.get("servers", {})
    lines = []
    for title, group in (("moving, sound", sound), ("moving, no sound", nosound),
                         ("still desktop", still)):
        if "Mirelcap" in group and "SSR" in group:
            lines.append("total CPU per recorded s against SSR, %s: %s (%s / %s)" % (
                title, show(ratio(group["Mirelcap"], group["SSR"]), "%.2f"),
                show(group["Mirelcap"]["total_cpu"], "%.3f"),
                show(group["SSR"]["total_cpu"], "%.3f")))
    starts = starts_of(part)
    if starts:
        lines.append("first frame after the start key (log / flash), s: " + ", ".join(
            "%s %s/%s" % (n, f.get("first_frame_shown", "-"), f.get("first_picture_shown", "-"))
            for n, f in starts))
    if joined:
        lines.append("first frame after each continue (bar; log%s / flash), s: " % (
            " *" if relative(joined) else "") + ", ".join(
            "%s/%s" % (show(log, "%.3f"), seen) for log, seen in
            zip(joined.get("resume", []), joined.get("segment_first_picture_shown", [])[1:])))
    for name, (_, paused) in servers.items():
        lines.append("first frame after each continue (keys, on %s; log), s: %s%s" %
                     (name, ", ".join("%.3f" % r for r in paused.get("resume", [])),
                      " *" if relative(paused) else ""))
    if joined:
        lines.append("recorded - file duration per segment (bar), s: " +
                     ", ".join("%.3f" % r for r in joined.get("segment_missing", [])))
    for name, (_, paused) in servers.items():
        lines.append("recorded - file duration, %d segments of %d s by keys on %s: %s s" %
                     (part["pauses"] + 1, part["paused_seconds"], name,
                      show(paused["missing"], "%.3f")))
    if "Mirelcap" in sound:
        lines.append("stop to saved file, one segment: %.3f s" % sound["Mirelcap"]["stop_to_file"])
    if facts:
        lines.append("stop to saved file, %d segments of %d s: %s s" %
                     (part["segments"], part["seconds"], show(facts.get("stop_to_file_s"), "%.3f")))
    peaks = [(name, f["rss_mb"]) for name, f in program_runs(part).items() if f.get("rss_mb")]
    if peaks:
        name, peak = max(peaks, key=lambda item: item[1])
        lines.append("peak RSS of the recorder: %.1f MB (%s)" % (peak, name))
    for name, (_, paused) in servers.items():
        lines.append("sound against picture through five pauses on %s: %s ms at the first "
                     "marker, %s ms at the last (%d markers)" % (
                         name, show(paused["offset_start"], "%+.0f"),
                         show(paused["offset_end"], "%+.0f"), paused["markers"]))
    wayland = part.get("wayland", {})
    if len(wayland) == 2:
        x11, on_gnome = wayland.values()
        lines.append("total CPU per recorded s, Wayland (GNOME portal) against X11: %s (%s / %s); "
                     "with each display server's own: %s / %s" % (
                         show(ratio(on_gnome, x11), "%.2f"), show(on_gnome["total_cpu"], "%.3f"),
                         show(x11["total_cpu"], "%.3f"),
                         show((on_gnome["total_cpu"] or 0) + (on_gnome["server_cpu"] or 0),
                              "%.3f"),
                         show((x11["total_cpu"] or 0) + (x11["server_cpu"] or 0), "%.3f")))
    return lines


def print_targets(parts):
    print("\nFigures the targets are checked by")
    flagged = []
    for part in parts:
        for line in targets(part):
            print("  %s: %s" % (part["release"], line))
        flagged += [f for _, f in starts_of(part)] + [part.get("joined") or {}]
        flagged += [runs[1] for runs in part.get("servers", {}).values()]
    if any(relative(f) for f in flagged):
        print(RELATIVE_NOTE)
    shown = [f.get("first_picture_shown", "") for f in flagged] + [
        value for part in parts
        for value in (part.get("joined") or {}).get("segment_first_picture_shown", [])]
    if any(value.endswith("?") for value in shown):
        print(ROUGH_NOTE)


def main(paths):
    parts = []
    worded = []
    for path in paths:
        with open(path) as handle:
            if path.endswith(".json"):
                parts.append(json.load(handle))
            else:
                worded += handle.read().splitlines()
    for part in parts:
        print("%s: load average before: %s" % (part["release"], part["load_before"]))
    lengths = {"%d s" % p["seconds"] for p in parts}
    # Parts from runs of different lengths (report.py given them by hand).
    seconds = lengths.pop() if len(lengths) == 1 else ", ".join(
        "%s: %d s" % (p["release"], p["seconds"]) for p in parts)
    print_table("Moving picture 1920x1080, system sound (%s)" % seconds,
                [(p["release"], p.get("sound")) for p in parts],
                COMMON + [("  dup + drop (ffmpeg's counters) %", "dup_drop", "%.2f")] +
                CPU_ROWS + TIMING + FLASH +
                [("A/V offset at start, ms (+ late)", "offset_start", "%+.0f"),
                 ("sound opened before the picture, ms", "sound_lead_ms", "%.0f")],
                "SSR", "plain ffmpeg")
    print_table("Moving picture 1920x1080, no sound (%s)" % seconds,
                [(p["release"], p.get("nosound")) for p in parts],
                COMMON + CPU_ROWS + TIMING + FLASH, "SSR", "plain ffmpeg")
    print_table("Still desktop (full-screen terminal, its clock changes once a second), "
                "no sound (%s)" % seconds, [(p["release"], p.get("still")) for p in parts],
                COMMON + CPU_ROWS + TIMING, "SSR", "plain ffmpeg")
    for part in parts:
        if part.get("long"):
            direct, bar = part["long"]
            print("\n%s: A/V offset after 60 s, ms (+ late): plain ffmpeg %s (start %s), "
                  "Mirelcap %s (start %s)" % (
                      part["release"], show(direct["offset_60"], "%+.0f"),
                      show(direct["offset_start"], "%+.0f"), show(bar["offset_60"], "%+.0f"),
                      show(bar["offset_start"], "%+.0f")))
    for part in parts:
        print_joined(part)
    print_per_server(parts)
    print_table("Moving picture 1920x1080, no sound (%s), by desktop: the display server "
                "draws the picture on X11, and on Wayland also hands it over" % seconds,
                [(p["release"], p.get("wayland")) for p in parts],
                COMMON + CPU_ROWS[:3] + [("  the display server's own", "server_cpu", "%.3f")])
    print_memory(parts)
    if parts:
        print_targets(parts)
    for part in parts:
        print("%s: load average after: %s" % (part["release"], part["load_after"]))
    if worded:
        print("\n" + "\n".join(worded))


if __name__ == "__main__":
    main(sys.argv[1:])
