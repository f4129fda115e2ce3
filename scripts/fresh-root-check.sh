#!/usr/bin/env bash
# Proves the README's set-up on a bare Debian 12: makes a minimal root with
# debootstrap from the archive this machine's apt already uses, clones the
# repository into it and, with a clean environment, runs the README's test
# command (and again, to show that a second run needs nothing new), then builds, installs, starts and removes the Debian package
# exactly as the README says. Needs root. Cleans up whatever happens.
# Set FRESH_ROOT_KEEP=1 to keep the root for a look afterwards.
set -euo pipefail
export PATH="$PATH:/usr/local/sbin:/usr/sbin:/sbin"
export LC_ALL=C.UTF-8 LANG=C.UTF-8
cd "$(dirname "$0")/.."
repo=$PWD

[ "$(id -u)" -eq 0 ] || { echo "fresh-root check: needs root" >&2; exit 1; }
bash scripts/setup.sh fresh-root

work=$(mktemp -d /var/tmp/talvirek-fresh.XXXXXX)
root=$work/root
log=$work/log
step="preparing"
mounted=()

cleanup() {
    local rc=$?
    set +e
    # Anything still running inside the root (a scheduler, a display) goes first.
    for p in /proc/[0-9]*; do
        [ "$(readlink "$p/root" 2>/dev/null)" = "$root" ] && kill -9 "${p#/proc/}" 2>/dev/null
    done
    for ((i = ${#mounted[@]} - 1; i >= 0; i--)); do
        umount -R "${mounted[$i]}" 2>/dev/null || umount -lR "${mounted[$i]}" 2>/dev/null
    done
    if [ "$rc" -ne 0 ]; then
        echo "---- last lines of the log ($log)" >&2
        tail -n 40 "$log" >&2 2>/dev/null
        # The failed checks themselves, which the summary at the end leaves out.
        if grep -q "FAIL!" "$log" 2>/dev/null; then
            echo "---- the failed checks" >&2
            grep -A1 "FAIL!" "$log" | grep -v "^--$" | tail -n 40 >&2
        fi
        echo "fresh-root check: FAILED at: $step" >&2
    fi
    if [ "${FRESH_ROOT_KEEP:-}" = 1 ]; then
        echo "fresh-root check: root kept in $root" >&2
    elif ! grep -q " $work" /proc/mounts; then
        rm -rf "$work"
    fi
    exit "$rc"
}
trap cleanup EXIT INT TERM

# The same archive apt on this machine uses, read at run time.
mirror=$(apt-get indextargets --format '$(REPO_URI) $(RELEASE)' 2>/dev/null |
    awk '$2 == "bookworm" { print $1; exit }')
[ -n "$mirror" ] || { step="finding the Debian archive in apt's sources"; exit 1; }

timed() { # timed NAME COMMAND...: runs a step, logs it, prints its time
    step=$1
    shift
    local start=$SECONDS
    echo "== $step" >>"$log"
    "$@" >>"$log" 2>&1
    echo "== stage fresh root: $step: $((SECONDS - start)) s"
}

inside() { # a command in the root with a clean environment, as root
    chroot "$root" env -i HOME=/root TERM=dumb \
        PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
        bash -c "$1"
}

mount_root() {
    mkdir -p "$root/proc" "$root/sys" "$root/dev" "$root/run"
    mount -t proc proc "$root/proc" && mounted+=("$root/proc")
    mount -t sysfs sysfs "$root/sys" && mounted+=("$root/sys")
    mount --rbind /dev "$root/dev" && mount --make-rslave "$root/dev" && mounted+=("$root/dev")
    mount -t tmpfs tmpfs "$root/run" && mounted+=("$root/run")
    cp /etc/resolv.conf "$root/etc/resolv.conf"
    # Services that packages would start go unstarted here: nothing may keep running in the root.
    printf '#!/bin/sh\nexit 101\n' >"$root/usr/sbin/policy-rc.d"
    chmod +x "$root/usr/sbin/policy-rc.d"
}

# Starts a command on a virtual display in the root and waits for the sales window.
find_window() {
    inside "cd /talvirek
        Xvfb :7 -screen 0 1366x768x24 -nolisten tcp >/dev/null 2>&1 &
        xvfb=\$!
        for _ in \$(seq 100); do [ -e /tmp/.X11-unix/X7 ] && break; sleep 0.1; done
        DISPLAY=:7 $1 >/dev/null 2>&1 &
        app=\$!
        source scripts/window.sh
        DISPLAY=:7 wait_for_window 120
        found=\$?
        kill \$app \$xvfb
        wait
        exit \$found"
}

# Without any display the program says so in one line and ends with code 2.
no_display() {
    local out rc=0
    out=$(inside 'cd /talvirek && bash scripts/run.sh' 2>&1) || rc=$?
    echo "$out"
    [ "$rc" -eq 2 ] && echo "$out" | tail -1 | grep -q "masaüstünden başlatın"
}

echo "fresh-root check: Debian 12 from $mirror in $root"
timed "debootstrap (minbase)" debootstrap --variant=minbase bookworm "$root" "$mirror"
step="mounting the root"
mount_root
timed "cloning the repository" git clone -q "$repo" "$root/talvirek"
timed "README run command, first run (no display: says so)" no_display
timed "README test command" inside 'cd /talvirek && bash scripts/test.sh'
# Run again it installs and builds nothing; two quick tests show that it still tests.
timed "README test command, run again" inside 'cd /talvirek
    bash scripts/test.sh -R "^(source_rules|tst_amounttext)$" >/tmp/again.log 2>&1
    rc=$?
    cat /tmp/again.log
    [ $rc -eq 0 ] && ! grep -q "^setup: installing" /tmp/again.log &&
        grep -q "ninja: no work to do" /tmp/again.log &&
        grep -q "100% tests passed, 0 tests failed out of 2" /tmp/again.log'
timed "README run command, second run (window on Xvfb)" find_window "bash scripts/run.sh"
timed "README install: build" inside 'cd /talvirek && bash scripts/setup.sh && cmake --preset default && cmake --build --preset default'
timed "README install: package" inside 'cd /talvirek && (cd build && LC_ALL=C.UTF-8 cpack -G DEB)'
timed "README install: apt-get install" inside 'cd /talvirek && DEBIAN_FRONTEND=noninteractive apt-get install -y ./build/talvirek_*_amd64.deb'
timed "installed program opens its window" find_window /usr/bin/talvirek
timed "README install: apt-get remove" inside 'DEBIAN_FRONTEND=noninteractive apt-get remove -y talvirek && ! test -e /usr/bin/talvirek'
step="done"
echo "fresh-root check: passed"
