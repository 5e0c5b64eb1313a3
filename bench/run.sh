#!/usr/bin/env bash
# The whole bench on this machine's release and then in the kept Debian 13
# system (the Debian 13 suite's, built into build-trixie/): the recordings of
# release.sh on each, then as root the one-file installer on pristine Debian
# 12 and 13 (installer.sh), and one set of tables in which every figure says
# the release it came from, its ratios taken against plain ffmpeg and SSR
# measured on the same release in the same run. About 22 minutes a release.
# BENCH_RELEASES=12 or 13 runs one release only (default "12 13").
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
source "$ROOT/scripts/pristine.sh"
source "$ROOT/scripts/debian13.sh"

here="$(. /etc/os-release && echo "${VERSION_ID:-}")"
releases="${BENCH_RELEASES:-12 13}"
releases="${releases//,/ }"
for release in $releases; do
    case "$release" in
    12 | 13) ;;
    *)
        echo "BENCH_RELEASES: '$release' is neither 12 nor 13" >&2
        exit 1
        ;;
    esac
done
on() { grep -qw "$1" <<<"$releases"; }
if on 12 && [ "$here" != 12 ]; then
    echo "This machine is not Debian 12, and only a Debian 13 system is kept: BENCH_RELEASES=13" >&2
    exit 1
fi
in_system=""
on 13 && [ "$here" != 13 ] && in_system=1
if [ -n "$in_system" ] && [ "$(id -u)" -ne 0 ]; then
    echo "The Debian 13 part runs in a kept system, which needs root (or BENCH_RELEASES=12)" >&2
    exit 1
fi

REPORT="$(mktemp -d /tmp/mirelcap-bench-report.XXXXXX)"
if [ -n "${BENCH_KEEP:-}" ]; then
    trap 'echo "Figures kept in $REPORT (bench/report.py prints them again)"' EXIT
else
    trap 'rm -rf "$REPORT"' EXIT
fi
parts=()
timing=()
if on "$here"; then
    start=$SECONDS
    bash "$ROOT/bench/release.sh" "$REPORT/here.json" "$REPORT/here.txt"
    parts+=("$REPORT/here.json" "$REPORT/here.txt")
    timing+=("Debian $here: the recordings took $((SECONDS - start)) s")
fi
if [ -n "$in_system" ]; then
    start=$SECONDS
    system="$(debian13_system)"
    # The bench's own settings go along; the system's display, sound servers
    # and GNOME session are its own.
    settings=()
    while IFS= read -r name; do
        settings+=(--env "$name=${!name}")
    done < <(compgen -e | grep '^BENCH_' | grep -v '^BENCH_RELEASES$' || true)
    debian13_run "$system" "${settings[@]}" -- \
        bash "$ROOT/bench/release.sh" "$REPORT/debian13.json" "$REPORT/debian13.txt"
    parts+=("$REPORT/debian13.json" "$REPORT/debian13.txt")
    timing+=("Debian 13: the build and the recordings in its system took $((SECONDS - start)) s")
fi
# The one file both releases' users download, on each (its mounts need root).
# A partial run has them when BENCH_ROWS names "installer".
if [ "$(id -u)" -eq 0 ] && [ -f "$ROOT/build/installer/Quorrel" ] && [ -z "${BENCH_ONLY_SERVERS:-}" ] &&
    { [ -z "${BENCH_ROWS:-}" ] || grep -qw installer <<<"$BENCH_ROWS"; }; then
    start=$SECONDS
    codenames=()
    on 12 && codenames+=(bookworm)
    on 13 && codenames+=(trixie)
    bash "$ROOT/bench/installer.sh" "${codenames[@]}" | tee "$REPORT/installer.txt"
    parts+=("$REPORT/installer.txt")
    timing+=("the installer on ${codenames[*]} took $((SECONDS - start)) s")
fi
python3 "$ROOT/bench/report.py" "${parts[@]}"
printf '%s\n' "${timing[@]}"
