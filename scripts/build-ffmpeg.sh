#!/usr/bin/env bash
# Builds the small ffmpeg the payload carries: Debian's own source package, of
# this machine's release and of the libav* version the recorder links against
# (so the carried libraries keep the system's sonames and symbol versions),
# configured with only what the recorder's commands use.
#
#   build-ffmpeg.sh OUTPUT_LINK
#
# The build is kept outside the checkout under
# ${MIRELCAP_FFMPEG_CACHE:-/var/cache/mirelcap}/ffmpeg-<version>-<hash of the
# flags and this script>, made in a temporary folder and renamed only when
# complete, so CI on the same machine builds it once and an interrupted build
# is never taken. OUTPUT_LINK becomes a symbolic link to that folder, which
# holds bin/ffmpeg and lib/lib*.so.* with $ORIGIN run paths.
set -euo pipefail

OUTPUT_LINK=${1:?usage: build-ffmpeg.sh OUTPUT_LINK}
# The machine's cache, shared by every checkout and CI; a developer without
# the right to write there keeps it in their own.
CACHE=${MIRELCAP_FFMPEG_CACHE:-/var/cache/mirelcap}
if ! mkdir -p "$CACHE" 2>/dev/null || [ ! -w "$CACHE" ]; then
    CACHE=${XDG_CACHE_HOME:-$HOME/.cache}/mirelcap
fi
SELF="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)/$(basename "${BASH_SOURCE[0]}")"

# The version of the headers the recorder is compiled with.
VERSION=$(dpkg-query -W -f='${Version}' libavformat-dev)

# Each group matches what a command of the recorder names, or what ffmpeg
# inserts on its own around them (format and scale conversions, resampling).
FLAGS=(
    --disable-everything --disable-autodetect --disable-doc --disable-static
    --enable-shared --enable-gpl --enable-libx264 --enable-libpulse
    --enable-libfreetype --enable-zlib
    --disable-ffplay --disable-ffprobe --disable-network
    # libpostproc stays: the recorder finds an error after its banner line
    # the sound devices and their listing
    --enable-indev=pulse
    # the picture from the recorder, raw frames in NUT; sound samples
    --enable-demuxer=nut --enable-muxer=nut --enable-decoder=rawvideo
    --enable-demuxer=pcm_s16le --enable-muxer=pcm_s16le
    --enable-decoder=pcm_s16le --enable-encoder=pcm_s16le
    # encoding
    --enable-encoder=libx264 --enable-encoder=aac --enable-decoder=aac
    --enable-decoder=h264 --enable-parser=h264 --enable-parser=aac
    # segments, sound files, track and saved files
    --enable-demuxer=concat --enable-demuxer=mov --enable-muxer=mp4 --enable-muxer=mov
    --enable-demuxer=flv --enable-muxer=flv
    --enable-demuxer=matroska --enable-muxer=matroska
    --enable-muxer=framemd5 --enable-muxer=null
    --enable-bsf=aac_adtstoasc --enable-bsf=h264_mp4toannexb --enable-bsf=extract_extradata
    # the watermark picture
    --enable-demuxer=image2 --enable-demuxer=png_pipe --enable-decoder=png --enable-parser=png
    # filters of the commands and those ffmpeg inserts
    --enable-filter=aresample --enable-filter=amix --enable-filter=anullsrc
    --enable-filter=atrim --enable-filter=apad --enable-filter=concat
    --enable-filter=overlay --enable-filter=drawtext --enable-filter=movie
    --enable-filter=amovie --enable-filter=scale --enable-filter=format
    --enable-filter=aformat --enable-filter=null --enable-filter=anull
    --enable-filter=fps --enable-filter=setpts --enable-filter=asetpts
    --enable-filter=trim --enable-filter=volume
    --enable-protocol=file --enable-protocol=pipe
    --enable-swscale --enable-swresample
)

HASH=$( (printf '%s\n' "$VERSION" "${FLAGS[@]}"; cat "$SELF") | sha256sum | cut -c1-16)
NAME="ffmpeg-${VERSION//[:~+]/_}-$HASH"
TARGET="$CACHE/$NAME"

link_output() {
    mkdir -p "$(dirname "$OUTPUT_LINK")"
    ln -sfn "$TARGET" "$OUTPUT_LINK.tmp"
    mv -T "$OUTPUT_LINK.tmp" "$OUTPUT_LINK"
}

if [ -x "$TARGET/bin/ffmpeg" ]; then
    link_output
    exit 0
fi

mkdir -p "$CACHE"
WORK=$(mktemp -d "$CACHE/.$NAME.XXXXXX")
trap 'rm -rf "$WORK"' EXIT
START=$(date +%s)

# The source package from a private apt configuration: the machine's own
# sources stay as they are.
APT="$WORK/apt"
mkdir -p "$APT/lists/partial" "$APT/archives/partial"
MIRROR=$(cat /etc/apt/sources.list /etc/apt/sources.list.d/*.sources 2>/dev/null |
    sed -n 's/^URIs: *//p; s/^deb \(http[^ ]*\) .*/\1/p' | grep -m1 '/debian$' ||
    true)
MIRROR=${MIRROR:-http://deb.debian.org/debian}
# The release this machine runs: its source matches its libav* headers.
RELEASE=$(. /etc/os-release && echo "${VERSION_CODENAME:-bookworm}")
cat >"$APT/sources.list" <<EOF
deb-src $MIRROR $RELEASE main
deb-src $MIRROR $RELEASE-updates main
deb-src ${MIRROR%/debian}/debian-security $RELEASE-security main
EOF
APT_OPTIONS=(-o Dir::Etc::SourceList="$APT/sources.list" -o Dir::Etc::SourceParts=/dev/null
    -o Dir::State::Lists="$APT/lists" -o Dir::Cache::Archives="$APT/archives"
    -o APT::Sandbox::User="$(id -un)")
apt-get "${APT_OPTIONS[@]}" update -qq
# The archive keeps only the newest of a release's versions: on a machine
# not yet updated, that one (the same sonames within the release).
(cd "$WORK" && { apt-get "${APT_OPTIONS[@]}" source -qq --download-only "ffmpeg=$VERSION" ||
    apt-get "${APT_OPTIONS[@]}" source -qq --download-only ffmpeg; })
(cd "$WORK" && dpkg-source --no-check -x ffmpeg_*.dsc src >/dev/null)

mkdir -p "$WORK/build"
(cd "$WORK/build" && ../src/configure --prefix="$TARGET" "${FLAGS[@]}" >configure.log) ||
    { tail -20 "$WORK/build/ffbuild/config.log" >&2; exit 1; }
make -C "$WORK/build" -j"$(nproc)" >"$WORK/build/make.log" 2>&1 ||
    { tail -40 "$WORK/build/make.log" >&2; exit 1; }
make -C "$WORK/build" install DESTDIR="$WORK/install" >/dev/null
mv "$WORK/install$TARGET" "$WORK/result"
# Found beside each other wherever the folder is copied.
patchelf --set-rpath '$ORIGIN/../lib' "$WORK/result/bin/ffmpeg"
for library in "$WORK"/result/lib/lib*.so.*.*; do
    patchelf --set-rpath '$ORIGIN' "$library"
done
rm -rf "$WORK/result/share" "$WORK/result/include" "$WORK/result/lib/pkgconfig"
echo "$(($(date +%s) - START))" >"$WORK/result/build-seconds"
mv -T "$WORK/result" "$TARGET"
link_output
echo "ffmpeg $VERSION built in $(cat "$TARGET/build-seconds")s: $TARGET"
