#!/usr/bin/env bash
# Builds the Debian package, installs it on this machine with apt-get, starts
# the installed program, checks its window and its eighteen pictures, and
# removes the package again. Needs root.
set -euo pipefail
export PATH="$PATH:/usr/local/sbin:/usr/sbin:/sbin"
# Tools run under a UTF-8 locale whatever the caller's: file names carry Turkish letters.
export LC_ALL=C.UTF-8 LANG=C.UTF-8
cd "$(dirname "$0")/.."
root=$PWD
bash scripts/setup.sh
preset=default
[ "${CI:-}" = "true" ] && preset=ci
cmake --preset "$preset" >/dev/null
cmake --build --preset "$preset"
(cd build && cpack -G DEB >/dev/null)
deb=$(ls -t build/talvirek_*_amd64.deb | head -1)
echo "package: $deb"
dpkg-deb -c "$deb" | awk '{print $6, $7, $8}' | sed 's/^/  /'

export DEBIAN_FRONTEND=noninteractive
apt-get install -y -q --reinstall "$root/$deb" >/dev/null
cleanup() {
    [ -n "${app:-}" ] && kill "$app" 2>/dev/null || true
    [ -n "${xvfb:-}" ] && kill "$xvfb" 2>/dev/null || true
    rm -f /usr/lib/talvirek/screen_probe
}
trap cleanup EXIT
fail() { echo "package test: $*" >&2; exit 1; }

[ -x /usr/bin/talvirek ] || fail "no /usr/bin/talvirek"
[ "$(readlink -f /usr/bin/talvirek)" = /usr/lib/talvirek/talvirek ] || fail "bin link"
[ -f /usr/share/applications/talvirek.desktop ] || fail "no desktop entry"
[ -f /usr/share/icons/hicolor/256x256/apps/talvirek.png ] || fail "no icon"
[ "$(ls /usr/lib/talvirek/resim/*.jpg | wc -l)" -eq 18 ] || fail "pictures not installed"

# The installed program opens its window on a display.
display=:$((60 + RANDOM % 30))
Xvfb "$display" -screen 0 1366x768x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
sleep 1
DISPLAY=$display /usr/bin/talvirek >/dev/null 2>&1 &
app=$!
for _ in $(seq 100); do
    DISPLAY=$display xdotool search --name '^TALVIREK TEST PROGRAMI$' >/dev/null 2>&1 && break
    sleep 0.1
done
DISPLAY=$display xdotool search --name '^TALVIREK TEST PROGRAMI$' >/dev/null || fail "no window"
kill -0 "$app" || fail "the program ended"
echo "installed program: window open"

# From the installed folder, the screen finds all eighteen pictures and its keys work.
cp build/tests/screen_probe /usr/lib/talvirek/screen_probe
report=$(QT_QPA_PLATFORM=offscreen /usr/lib/talvirek/screen_probe 2>/dev/null)
echo "installed pictures: $report"
[[ "$report" == "pictures 18 lines 18 total 66,25 "* ]] || fail "unexpected: $report"
cleanup
app=
xvfb=

apt-get remove -y -q talvirek >/dev/null
[ ! -e /usr/lib/talvirek ] || fail "left behind after removal"
echo "package test: passed"
