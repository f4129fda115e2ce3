#!/usr/bin/env bash
# Builds the Debian package, checks it as Debian would (lintian, the desktop
# entry, the AppStream metadata), installs it on this machine with apt-get,
# checks what it put where, starts the installed program, checks its window
# and its eighteen pictures, and removes the package again. Needs root.
set -euo pipefail
export PATH="$PATH:/usr/local/sbin:/usr/sbin:/sbin"
# Tools run under a UTF-8 locale whatever the caller's: file names carry Turkish letters.
export LC_ALL=C.UTF-8 LANG=C.UTF-8
cd "$(dirname "$0")/.."
root=$PWD
bash scripts/setup.sh package
preset=default
[ "${CI:-}" = "true" ] && preset=ci
cmake --preset "$preset" >/dev/null
cmake --build --preset "$preset"
rm -f build/talvirek_*_amd64.deb
(cd build && cpack -G DEB >/dev/null)
deb=$(ls -t build/talvirek_*_amd64.deb | head -1)
echo "package: $deb"
dpkg-deb -c "$deb" | awk '{print $6, $7, $8}' | sed 's/^/  /'
fail() { echo "package test: $*" >&2; exit 1; }

# Debian's checks: no error and no warning from lintian.
lintian --fail-on error,warning --tag-display-limit 0 "$deb" || fail "lintian"
echo "lintian: clean"
desktop-file-validate assets/io.github.talvirek.Talvirek.desktop || fail "desktop entry"
appstreamcli validate --no-net assets/io.github.talvirek.Talvirek.metainfo.xml || fail "metainfo"

export DEBIAN_FRONTEND=noninteractive
apt-get install -y -q --reinstall "$root/$deb" >/dev/null
cleanup() {
    [ -n "${app:-}" ] && kill "$app" 2>/dev/null || true
    [ -n "${xvfb:-}" ] && kill "$xvfb" 2>/dev/null || true
    rm -f /usr/bin/talvirek-probe
}
trap cleanup EXIT

[ -x /usr/bin/talvirek ] || fail "no /usr/bin/talvirek"
[ -f /usr/share/applications/io.github.talvirek.Talvirek.desktop ] || fail "no desktop entry"
for unit in talvirek-cage.service talvirek-xinit.service; do
    [ -f "/usr/share/doc/talvirek/examples/$unit" ] || fail "no kiosk example $unit"
done
dpkg-deb -f "$root/$deb" Recommends | grep -q qt6-wayland || fail "qt6-wayland is not recommended"
dpkg-deb -f "$root/$deb" Depends | grep -q "libcups2 " || fail "libcups2, opened on the first receipt, is not a dependency"
[ -f /usr/share/metainfo/io.github.talvirek.Talvirek.metainfo.xml ] || fail "no metainfo"
[ -f /usr/share/icons/hicolor/256x256/apps/io.github.talvirek.Talvirek.png ] || fail "no icon"
[ -f /usr/share/man/man1/talvirek.1.gz ] || fail "no manual page"
[ -f /usr/share/doc/talvirek/copyright ] || fail "no copyright"
[ -f /usr/share/doc/talvirek/changelog.Debian.gz ] || fail "no changelog"
[ "$(ls /usr/share/talvirek/resim/*.jpg | wc -l)" -eq 18 ] || fail "pictures not installed"
man -l /usr/share/man/man1/talvirek.1.gz 2>/dev/null | grep -q "sales screen" || fail "manual page unreadable"

# Answers on the terminal, with no display at all.
version=$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM /usr/bin/talvirek --version) || fail "--version"
[ "$version" = "talvirek 0.1.0" ] || fail "--version said: $version"
env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM /usr/bin/talvirek --help | grep -q -- --version ||
    fail "--help"
echo "command line: $version; --help answers"

# The installed program opens its window on a display.
numberfile=$(mktemp)
Xvfb -displayfd 3 -screen 0 1366x768x24 -nolisten tcp 3>"$numberfile" >/dev/null 2>&1 &
xvfb=$!
for _ in $(seq 300); do [ -s "$numberfile" ] && break; sleep 0.1; done
display=:$(head -1 "$numberfile")
rm -f "$numberfile"
DISPLAY=$display /usr/bin/talvirek >/dev/null 2>&1 &
app=$!
source scripts/window.sh
DISPLAY=$display wait_for_window 30 ||
    fail "no window"
kill -0 "$app" || fail "the program ended"
echo "installed program: window open"

# Beside the installed program, the screen finds all eighteen pictures and its keys work.
cp build/tests/screen_probe /usr/bin/talvirek-probe
report=$(QT_QPA_PLATFORM=offscreen /usr/bin/talvirek-probe 2>/dev/null)
echo "installed pictures: $report"
[[ "$report" == "pictures 18 lines 18 total 66,25 "* ]] || fail "unexpected: $report"
cleanup
app=
xvfb=

apt-get remove -y -q talvirek >/dev/null
[ ! -e /usr/bin/talvirek ] && [ ! -e /usr/share/talvirek ] || fail "left behind after removal"
echo "package test: passed"
