#!/usr/bin/env bash
# Installs every Debian 12 package that the build, the tests and the player need.
# Idempotent and quiet when everything is already present. The one list of system packages.
set -euo pipefail

PACKAGES=(
    # build
    cmake ninja-build pkg-config ccache g++ clang-format
    # tests and benchmarks
    libgtest-dev libgmock-dev libbenchmark-dev xvfb xauth
    # window managers on the test X server: for full-screen windows, and one that draws title
    # bars and keeps a panel (the window's frame on the screen); xprop and xwininfo read them
    matchbox-window-manager jwm x11-utils
    # the end-to-end test drives the real window: keys and clicks, screenshots (xwd, netpbm),
    # and its driver script; its window tool (drops, close requests) speaks X11 directly
    xdotool x11-apps netpbm python3 libx11-dev
    # Qt 6
    qt6-base-dev qt6-svg-dev libqt6opengl6-dev qt6-declarative-dev qt6-webengine-dev qt6-webchannel-dev
    qt6-tools-dev qt6-l10n-tools qt6-translations-l10n
    # audio, MIDI and formats (jackd2 must share the line with librtaudio-dev/librtmidi-dev;
    # libasound2-dev for ALSA's message handler, libjack-jackd2-dev for a JACK stream's shutdown)
    librtaudio-dev librtmidi-dev jackd2 libasound2-dev libjack-jackd2-dev
    libvorbis-dev libfluidsynth-dev libpugixml-dev libzip-dev libssl-dev libsecret-1-dev
    # sound, fonts and tools used by tests and resource generators
    timgm6mb-soundfont fonts-liberation2 lilypond-fonts pulseaudio pulseaudio-utils sox
    # printed PDF pages turned into pictures (pdftoppm)
    poppler-utils
    # render-score writes its pages as PNG a strip of rows at a time
    libpng-dev
    # music font generator (tools/musicfont): hand-written text font and TrueType access
    # (munkres and ufolib2 satisfy fonttools without pulling in scipy)
    fonts-humor-sans python3-fonttools python3-munkres python3-ufolib2
    # desktop integration: the "plenora:" link handler and the score file types (xdg-mime,
    # update-mime-database)
    xdg-utils shared-mime-info
)

missing=()
for p in "${PACKAGES[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$p")
    fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

SUDO=""
if [ "$(id -u)" -ne 0 ]; then
    SUDO="sudo"
fi
echo "Installing: ${missing[*]}"
$SUDO apt-get update -qq
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
