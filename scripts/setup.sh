#!/usr/bin/env bash
# Installs the Debian packages that the project's commands need and generates
# the locales the tests run under; installs nothing that is already there.
# Usage: setup.sh [PROFILE...]; with none, what building, running and testing
# need. Profiles: package (checking the Debian package), hardening
# (sanitizers and fuzzing), fresh-root (the bare-machine check), screenshot.
set -euo pipefail
export PATH="$PATH:/usr/local/sbin:/usr/sbin:/sbin"
export LC_ALL=C.UTF-8 LANG=C.UTF-8

packages=(
    # building the program, its tests and benchmarks
    g++ cmake ninja-build pkg-config
    qt6-base-dev qt6-base-dev-tools libgl-dev libcups2-dev libjpeg-dev libdbus-1-dev libbenchmark-dev
    libx11-dev libxtst-dev libxdamage-dev
    # running it: the X11 platform plugin and the fonts the layout asks for
    qt6-qpa-plugins fonts-liberation2 fonts-dejavu-core
    # the tests: locales, a private CUPS scheduler, PDF text, a virtual display
    # with a window manager and a way to change its screen
    locales cups cups-client poppler-utils xvfb xauth xdotool openbox x11-xserver-utils
    xserver-xephyr
    # natively on Wayland: Qt's Wayland platform, a desktop and a kiosk
    # compositor (cage needs Xwayland), GNOME's compositor on a session bus of its own
    qt6-wayland weston cage xwayland mutter dbus
    # a screen reader speaking through AT-SPI
    orca at-spi2-core
    # building the Debian package as the README says (dpkg-shlibdeps needs file)
    dpkg-dev file
)
for profile in "$@"; do
    case $profile in
    package) packages+=(lintian appstream desktop-file-utils) ;;
    hardening) packages+=(clang clang-14 libclang-rt-14-dev) ;;
    fresh-root) packages+=(debootstrap debian-archive-keyring git) ;;
    screenshot) packages+=(imagemagick x11-utils) ;;
    *) echo "setup: unknown profile '$profile'" >&2; exit 2 ;;
    esac
done

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if ((${#missing[@]})); then
    if [ "$(id -u)" -ne 0 ]; then
        echo "setup: these packages are missing; run as root to install them: ${missing[*]}" >&2
        exit 1
    fi
    echo "setup: installing ${missing[*]}"
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -q
    apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

wanted_locales=(en_US.UTF-8 de_DE.UTF-8 tr_TR.UTF-8)
need_gen=0
for l in "${wanted_locales[@]}"; do
    short=$(echo "$l" | sed 's/UTF-8/utf8/')
    locale -a 2>/dev/null | grep -qx "$short" || need_gen=1
done
if ((need_gen)) && [ "$(id -u)" -eq 0 ]; then
    for l in "${wanted_locales[@]}"; do
        grep -q "^$l UTF-8" /etc/locale.gen 2>/dev/null || echo "$l UTF-8" >>/etc/locale.gen
    done
    locale-gen >/dev/null
fi
