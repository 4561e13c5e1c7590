#!/usr/bin/env bash
# Installs what the tests need, builds the program and runs every test: natively,
# natively with the extended steps in the software model under AddressSanitizer
# and UndefinedBehaviorSanitizer, the 32-bit Windows build under Wine, and the
# 64-bit Arm build under QEMU's user-mode emulator. Each
# build's package (.deb, .zip) is made and looked into. Where this machine
# cannot run 32-bit x86 programs, it sets up QEMU's emulator for them first;
# where Wine still cannot run, it fails.
set -euo pipefail
cd "$(dirname "$0")/.."

etap() { echo "== $* ($((SECONDS / 60)) min $((SECONDS % 60)) s)"; }

pakiety=(cmake make g++ pkg-config libgtest-dev libgmock-dev googletest libbenchmark-dev
         libmpfr-dev g++-mingw-w64-i686 g++-aarch64-linux-gnu wine wine32:i386 dpkg-dev file python3 man-db)
dpkg --print-foreign-architectures | grep -qx i386 || dpkg --add-architecture i386
brakuje=()
for p in "${pakiety[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "ok installed" || brakuje+=("$p")
done
if ((${#brakuje[@]})); then
    echo "installing: ${brakuje[*]}"
    apt-get update -qq
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${brakuje[@]}"
fi

rdzenie=$(nproc)
export WINEDEBUG=-all

etap "32-bit x86 programs and Wine"
# The Windows tests always run, under Wine; when they cannot, this fails and
# says why in one line.
nie_moze() {
    echo "!! the Windows tests cannot run: $*" >&2
    exit 1
}

# QEMU's user-mode emulator from bookworm-backports (QEMU 10) runs the 64-bit
# Arm build, and, on machines that refuse 32-bit x86 programs ("Exec format
# error"), Wine's 32-bit code: bookworm's QEMU 7.2 cannot run Wine. Backports
# are pinned low, so nothing else on the machine changes version. Each step is
# taken only when it is missing.
dziala_32() { /lib/ld-linux.so.2 --version >/dev/null 2>&1; }  # libc6:i386, via wine32
binfmt=/proc/sys/fs/binfmt_misc
wydanie=$(. /etc/os-release && echo "${VERSION_CODENAME:-}")
[[ -n $wydanie ]] || nie_moze "no VERSION_CODENAME in /etc/os-release to find its backports by"
# Backports' versions carry "~bpo".
z_backports() { dpkg-query -W -f='${Status} ${Version}' "$1" 2>/dev/null | grep -q "ok installed .*~bpo"; }
if ! z_backports qemu-user || ! z_backports qemu-user-binfmt; then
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
        mount -t binfmt_misc binfmt_misc "$binfmt" || nie_moze "binfmt_misc cannot be mounted"
    fi
    # Debian leaves the i386 rule out of binfmt.d on an x86-64 host: register it here.
    if [[ ! -e $binfmt/qemu-i386 ]]; then
        echo "registering QEMU's emulator for 32-bit x86 programs with binfmt_misc"
        grep -v '^#' /usr/share/qemu/binfmt.d/qemu-i386.conf >"$binfmt/register" ||
            nie_moze "the qemu-i386 rule cannot be registered with binfmt_misc"
    fi
    grep -qx enabled "$binfmt/qemu-i386" || echo 1 >"$binfmt/qemu-i386"
fi
dziala_32 || nie_moze "this machine cannot run 32-bit x86 programs, not even through QEMU's emulator"

# A first run of Wine sets up its prefix (about 15 s under the emulator).
if [[ ! -e ${WINEPREFIX:-$HOME/.wine}/system.reg ]]; then
    echo "setting up the Wine prefix"
    wineboot --init >/dev/null 2>&1 || nie_moze "wineboot --init failed"
fi

# Wine's services, started by the first program of a session, keep that
# program's open files and outlive it; so does the session's wineserver. Here
# they keep only a file and /dev/null: this check starts the session, and a
# program of its own, started next, holds it for the whole run, so that no
# test starts one with its pipes. (Not wineserver -p: that outlives the run.)
# The holder waits on a pipe from a process that ends with this script, or
# when it is done with Wine, and the session ends with it. Each program then
# also starts in a second or two, not several, under the emulator.
odpowiedz=$(mktemp)
timeout 300 wine cmd /c echo gotowe </dev/null >"$odpowiedz" 2>/dev/null || true
grep -q gotowe "$odpowiedz" || nie_moze "Wine does not run a Windows program here (wine cmd /c echo)"
rm -f "$odpowiedz"
sesja_wine=$(mktemp)
{ tail --pid=$$ -f /dev/null & echo $! >"$sesja_wine"; wait; } 2>/dev/null | wine cmd /c PAUSE >/dev/null 2>&1 &

# One reference pass of plain steps serves the tests of long series in every
# build: the native build makes it, the others find it done.
wzorzec="$PWD/build/wzorzec.txt"

etap "build: 32-bit Windows"
cmake -S . -B build-win --toolchain cmake/i686-w64-mingw32.cmake -DCMAKE_BUILD_TYPE=Release \
    -DSUMA_REQUIRE_TESTS=ON -DSUMA_WINE=ON -DSUMA_WZORZEC="$wzorzec" >/dev/null
cmake --build build-win -j "$rdzenie"

etap "build: 64-bit Arm"
cmake -S . -B build-arm --toolchain cmake/aarch64-linux-gnu.cmake -DCMAKE_BUILD_TYPE=Release \
    -DSUMA_REQUIRE_TESTS=ON -DSUMA_BENCH=OFF -DSUMA_WZORZEC="$wzorzec" >/dev/null
cmake --build build-arm -j "$rdzenie"

etap "native build (and the Windows and Arm dialogues under their emulators)"
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DSUMA_REQUIRE_TESTS=ON \
    -DSUMA_WINDOWS_EXE="$PWD/build-win/suma.exe" -DSUMA_ARM_EXE="$PWD/build-arm/suma" \
    -DSUMA_WZORZEC="$wzorzec" >/dev/null
cmake --build build -j "$rdzenie"
ctest --test-dir build -j "$rdzenie" --output-on-failure

etap "32-bit Windows build, tested under Wine"
ctest --test-dir build-win -j "$rdzenie" --output-on-failure
kill "$(cat "$sesja_wine")" && rm -f "$sesja_wine"

etap "64-bit Arm build, tested under qemu-aarch64"
ctest --test-dir build-arm -j "$rdzenie" --output-on-failure

etap "native build with the extended steps in the software model, under AddressSanitizer and UndefinedBehaviorSanitizer"
# One build for both: the software model's steps, as on Arm, tested against the
# x87 unit's own; and the integer code that every build shares, under the
# sanitizers.
cmake -S . -B build-san -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSUMA_SANITIZE=ON -DSUMA_BEZ_X87=ON \
    -DSUMA_REQUIRE_TESTS=ON -DSUMA_WZORZEC="$wzorzec" >/dev/null
cmake --build build-san -j "$rdzenie"
ctest --test-dir build-san -j "$rdzenie" --output-on-failure
etap "all tests passed"
