#!/usr/bin/env bash
# Sets up this machine for every stage of the tests (scripts/test.sh): the
# compilers and libraries, Wine, QEMU's user-mode emulator from backports and,
# where this machine refuses 32-bit x86 programs, its registration for them,
# and the Wine prefix. Needs root for what is missing; what is there already is
# only checked, so a later run installs nothing and needs no root.
set -euo pipefail
cd "$(dirname "$0")/.."

cannot() {
    echo "!! set-up: $*" >&2
    exit 1
}
# The steps that change the machine.
as_root() {
    ((EUID == 0)) || cannot "$1 needs root: run this script as root (sudo bash scripts/setup.sh)"
}

packages=(cmake make g++ clang clang-format pkg-config libgtest-dev libgmock-dev googletest libbenchmark-dev
          libmpfr-dev g++-mingw-w64-i686 g++-aarch64-linux-gnu wine wine32:i386 dpkg-dev file
          python3 man-db)
if ! dpkg --print-foreign-architectures | grep -qx i386; then
    as_root "adding the i386 architecture (for wine32)"
    dpkg --add-architecture i386
fi
missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
    as_root "installing ${missing[*]}"
    echo "installing: ${missing[*]}"
    apt-get update -qq
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}"
fi

# QEMU's user-mode emulator from bookworm-backports (QEMU 10) runs the 64-bit
# Arm build, and, on machines that refuse 32-bit x86 programs ("Exec format
# error"), Wine's 32-bit code: bookworm's QEMU 7.2 cannot run Wine. Backports
# are pinned low, so nothing else on the machine changes version.
runs_32() { /lib/ld-linux.so.2 --version >/dev/null 2>&1; }  # libc6:i386, via wine32
binfmt=/proc/sys/fs/binfmt_misc
release=$(. /etc/os-release && echo "${VERSION_CODENAME:-}")
[[ -n $release ]] || cannot "no VERSION_CODENAME in /etc/os-release to find its backports by"
# Backports' versions carry "~bpo".
from_backports() { dpkg-query -W -f='${Status} ${Version}' "$1" 2>/dev/null | grep -q "ok installed .*~bpo"; }
if ! from_backports qemu-user || ! from_backports qemu-user-binfmt; then
    as_root "installing QEMU's user-mode emulator from $release-backports"
    apt_source=$(python3 scripts/backports_source.py "$release") ||
        cannot "no Debian $release apt source to take $release-backports from"
    if [[ -n $apt_source ]]; then
        echo "adding the apt source $release-backports, for QEMU's user-mode emulator"
        printf '%s\n' "$apt_source" >"/etc/apt/sources.list.d/$release-backports.sources"
    fi
    echo "installing qemu-user and qemu-user-binfmt from $release-backports"
    apt-get update -qq || cannot "apt-get update failed"
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq \
        "qemu-user/$release-backports" "qemu-user-binfmt/$release-backports" ||
        cannot "qemu-user and qemu-user-binfmt from $release-backports did not install"
fi
if [[ -e $binfmt/qemu-i386 ]] || ! runs_32; then
    if [[ ! -e $binfmt/register ]]; then
        as_root "mounting binfmt_misc"
        mount -t binfmt_misc binfmt_misc "$binfmt" || cannot "binfmt_misc cannot be mounted"
    fi
    # Debian leaves the i386 rule out of binfmt.d on an x86-64 host: register it here.
    if [[ ! -e $binfmt/qemu-i386 ]]; then
        as_root "registering QEMU's emulator for 32-bit x86 programs"
        echo "registering QEMU's emulator for 32-bit x86 programs with binfmt_misc"
        grep -v '^#' /usr/share/qemu/binfmt.d/qemu-i386.conf >"$binfmt/register" ||
            cannot "the qemu-i386 rule cannot be registered with binfmt_misc"
    fi
    if ! grep -qx enabled "$binfmt/qemu-i386"; then
        as_root "enabling QEMU's emulator for 32-bit x86 programs"
        echo 1 >"$binfmt/qemu-i386"
    fi
fi
runs_32 || cannot "this machine cannot run 32-bit x86 programs, not even through QEMU's emulator"

# A first run of Wine sets up its prefix (about 15 s under the emulator); the
# Windows stage sets it up too, for a user who has none.
if [[ ! -e ${WINEPREFIX:-$HOME/.wine}/system.reg ]]; then
    echo "setting up the Wine prefix"
    WINEDEBUG=-all wineboot --init >/dev/null 2>&1 || cannot "wineboot --init failed"
fi
