#!/usr/bin/env bash
# Installs the Debian packages the counter needs to build, run and test, and
# generates the locales the tests run under. Installs nothing that is already there.
set -euo pipefail
export PATH="$PATH:/usr/local/sbin:/usr/sbin:/sbin"

packages=(
    g++ cmake ninja-build pkg-config dpkg-dev
    qt6-base-dev qt6-base-dev-tools qt6-qpa-plugins libgl-dev
    fonts-liberation2 fonts-dejavu-core
    locales
    cups cups-client poppler-utils
    xvfb xauth xdotool
)
# clang-14 provides clang++ through its alternatives only with the clang package.
[ "${1:-}" = "--hardening" ] && packages+=(clang)
# The hardening run (scripts/hardening.sh) also needs clang and libFuzzer.
if [ "${1:-}" = "--hardening" ]; then
    packages+=(clang-14 libclang-rt-14-dev)
fi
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
