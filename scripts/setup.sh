#!/usr/bin/env bash
# Installs what a fresh Debian 12 or 13 machine lacks (quickly skipped when all is
# there) and builds everything into build/. Sourced by run.sh and test.sh.
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="${MIRELCAP_BUILD:-$ROOT/build}"

PACKAGES=(
    build-essential cmake ninja-build ccache pkg-config
    qtbase5-dev libqt5x11extras5-dev libxcb-keysyms1-dev libxcb-randr0-dev libzip-dev
    libxcb-shm0-dev libxcb-damage0-dev libxcb-xfixes0-dev libyuv-dev libavformat-dev libpipewire-0.3-dev
    ffmpeg pulseaudio pulseaudio-utils pavucontrol fonts-wqy-microhei libpulse-dev
    pipewire pipewire-pulse wireplumber
    xvfb xserver-xephyr xauth openbox xdotool x11-utils x11-xserver-utils x11-apps xterm imagemagick gdb dbus-daemon xdg-utils
    desktop-file-utils libglib2.0-dev gnome-settings-daemon-common libgtk-3-bin
    mutter xwayland xdg-desktop-portal xdg-desktop-portal-gnome libglib2.0-bin gsettings-desktop-schemas
    libgl1-mesa-dri libegl-mesa0 foot faketime qttools5-dev-tools qttools5-dev
    nasm libx264-dev libfreetype-dev zlib1g-dev patchelf unzip strace
    mmdebstrap
    libzstd-dev patchelf
    kwin-wayland xdg-desktop-portal-kde plasma-workspace qml-module-org-kde-pipewire qtwayland5
    plasma-wayland-protocols libwayland-dev libwayland-bin
    qttranslations5-l10n
    fuse3 libfuse3-dev
)
# Debian 13 (or the release the Debian 13 suite names) calls Plasma 6's
# module otherwise.
if [ "${MIRELCAP_RELEASE:-$(. /etc/os-release 2>/dev/null && echo "${VERSION_CODENAME:-}")}" = trixie ]; then
    PACKAGES=("${PACKAGES[@]/#qml-module-org-kde-pipewire/qml6-module-org-kde-pipewire}")
fi

# Debian 12 or 13, or another system with a glibc as new as Debian 12's.
refuse_older_systems() {
    local glibc name
    glibc="$(getconf GNU_LIBC_VERSION 2>/dev/null | cut -d' ' -f2)"
    name="$(. /etc/os-release 2>/dev/null && echo "${PRETTY_NAME:-}")"
    if [ -z "$glibc" ] || dpkg --compare-versions "$glibc" lt 2.36; then
        echo "Mirelcap needs Debian 12 or 13 (glibc 2.36 or newer); this is ${name:-an older system} with glibc ${glibc:-unknown}." >&2
        exit 1
    fi
}

install_missing_packages() {
    local missing=()
    for package in "${PACKAGES[@]}"; do
        dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "ok installed" ||
            missing+=("$package")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    echo "Installing: ${missing[*]}"
    local sudo=""
    [ "$(id -u)" -ne 0 ] && sudo="sudo"
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends \
        "${missing[@]}" >/dev/null
}

build_all() {
    export CCACHE_BASEDIR="$ROOT"
    cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
    cmake --build "$BUILD" -j"$(nproc)"
}

# The Debian 13 suite reads the package list only.
[ "${MIRELCAP_SETUP:-}" = packages ] && return 0
refuse_older_systems
install_missing_packages
build_all
