#!/usr/bin/env bash
# Sets up this machine for every stage of the tests (scripts/testy.sh): the
# compilers and libraries, Wine, QEMU's user-mode emulator from backports and,
# where this machine refuses 32-bit x86 programs, its registration for them,
# and the Wine prefix. Needs root for what is missing; what is there already is
# only checked, so a later run installs nothing and needs no root.
set -euo pipefail
cd "$(dirname "$0")/.."

nie_moze() {
    echo "!! set-up: $*" >&2
    exit 1
}
# The steps that change the machine.
jako_root() {
    ((EUID == 0)) || nie_moze "$1 needs root: run this script as root (sudo bash scripts/przygotuj.sh)"
}

pakiety=(cmake make g++ clang pkg-config libgtest-dev libgmock-dev googletest libbenchmark-dev
         libmpfr-dev g++-mingw-w64-i686 g++-aarch64-linux-gnu wine wine32:i386 dpkg-dev file
         python3 man-db)
if ! dpkg --print-foreign-architectures | grep -qx i386; then
    jako_root "adding the i386 architecture (for wine32)"
    dpkg --add-architecture i386
fi
brakuje=()
for p in "${pakiety[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "ok installed" || brakuje+=("$p")
done
if ((${#brakuje[@]})); then
    jako_root "installing ${brakuje[*]}"
    echo "installing: ${brakuje[*]}"
    apt-get update -qq
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${brakuje[@]}"
fi

# QEMU's user-mode emulator from bookworm-backports (QEMU 10) runs the 64-bit
# Arm build, and, on machines that refuse 32-bit x86 programs ("Exec format
# error"), Wine's 32-bit code: bookworm's QEMU 7.2 cannot run Wine. Backports
# are pinned low, so nothing else on the machine changes version.
dziala_32() { /lib/ld-linux.so.2 --version >/dev/null 2>&1; }  # libc6:i386, via wine32
binfmt=/proc/sys/fs/binfmt_misc
wydanie=$(. /etc/os-release && echo "${VERSION_CODENAME:-}")
[[ -n $wydanie ]] || nie_moze "no VERSION_CODENAME in /etc/os-release to find its backports by"
# Backports' versions carry "~bpo".
z_backports() { dpkg-query -W -f='${Status} ${Version}' "$1" 2>/dev/null | grep -q "ok installed .*~bpo"; }
if ! z_backports qemu-user || ! z_backports qemu-user-binfmt; then
    jako_root "installing QEMU's user-mode emulator from $wydanie-backports"
    zrodlo=$(python3 scripts/zrodlo_backports.py "$wydanie") ||
        nie_moze "no Debian $wydanie apt source to take $wydanie-backports from"
    if [[ -n $zrodlo ]]; then
        echo "adding the apt source $wydanie-backports, for QEMU's user-mode emulator"
        printf '%s\n' "$zrodlo" >"/etc/apt/sources.list.d/$wydanie-backports.sources"
    fi
    echo "installing qemu-user and qemu-user-binfmt from $wydanie-backports"
    apt-get update -qq || nie_moze "apt-get update failed"
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq \
        "qemu-user/$wydanie-backports" "qemu-user-binfmt/$wydanie-backports" ||
        nie_moze "qemu-user and qemu-user-binfmt from $wydanie-backports did not install"
fi
if [[ -e $binfmt/qemu-i386 ]] || ! dziala_32; then
    if [[ ! -e $binfmt/register ]]; then
        jako_root "mounting binfmt_misc"
        mount -t binfmt_misc binfmt_misc "$binfmt" || nie_moze "binfmt_misc cannot be mounted"
    fi
    # Debian leaves the i386 rule out of binfmt.d on an x86-64 host: register it here.
    if [[ ! -e $binfmt/qemu-i386 ]]; then
        jako_root "registering QEMU's emulator for 32-bit x86 programs"
        echo "registering QEMU's emulator for 32-bit x86 programs with binfmt_misc"
        grep -v '^#' /usr/share/qemu/binfmt.d/qemu-i386.conf >"$binfmt/register" ||
            nie_moze "the qemu-i386 rule cannot be registered with binfmt_misc"
    fi
    if ! grep -qx enabled "$binfmt/qemu-i386"; then
        jako_root "enabling QEMU's emulator for 32-bit x86 programs"
        echo 1 >"$binfmt/qemu-i386"
    fi
fi
dziala_32 || nie_moze "this machine cannot run 32-bit x86 programs, not even through QEMU's emulator"

# A first run of Wine sets up its prefix (about 15 s under the emulator); the
# Windows stage sets it up too, for a user who has none.
if [[ ! -e ${WINEPREFIX:-$HOME/.wine}/system.reg ]]; then
    echo "setting up the Wine prefix"
    WINEDEBUG=-all wineboot --init >/dev/null 2>&1 || nie_moze "wineboot --init failed"
fi
