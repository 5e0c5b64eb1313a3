#!/usr/bin/env bash
# Stands beside the benchmark as "ffmpeg": appends what ffmpeg says to a log
# (the input start times there are the wall-clock times of the first samples
# and frames) and passes it on unchanged. exec keeps the process id, so "q"
# and the recorder's own stop reach ffmpeg itself.
echo "=== run $(date +%s.%N)" >>"$BENCH_FFMPEG_LOG"
exec /usr/bin/ffmpeg "$@" 2> >(tee -a "$BENCH_FFMPEG_LOG" >&2)
