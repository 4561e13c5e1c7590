#!/usr/bin/env bash
# Builds the program and runs every test, in stages:
#   natywne  the native build and its tests (g++)
#   model    natively with the extended steps in the software model, under
#            AddressSanitizer and UndefinedBehaviorSanitizer
#   windows  the 32-bit Windows build, its tests under Wine, and the native
#            dialogue table against its suma.exe
#   arm      the 64-bit Arm build, its tests under QEMU's user-mode emulator,
#            and the native dialogue table against its suma
#   clang    the native build and its tests with clang++
# Each build's package (.deb, .zip) is made and looked into.
#
#   bash scripts/testy.sh                   the set-up, then every stage
#   bash scripts/testy.sh natywne [...]     the stages named, in that order
#
# With no stage named it first sets the machine up (scripts/przygotuj.sh: as
# root, where something is missing). A stage named runs on its own once that
# has been done, and needs no root; natywne needs no more than the native
# toolchain and libraries. A stage that needs what another makes takes it
# when it is there and makes it otherwise: the reference pass of plain steps
# that the native build makes (build/wzorzec.txt), and, for the dialogue
# table against the Windows or Arm program, the native build's test program.
set -euo pipefail
cd "$(dirname "$0")/.."

etapy=(natywne model windows arm clang)
if (($# == 0)); then
    wybrane=(przygotuj "${etapy[@]}")
else
    wybrane=("$@")
    for e in "${wybrane[@]}"; do
        [[ " przygotuj ${etapy[*]} " == *" $e "* ]] ||
            { echo "usage: bash scripts/testy.sh [STAGE]..., the stages: przygotuj ${etapy[*]}" >&2; exit 2; }
    done
fi

rdzenie=$(nproc)
export WINEDEBUG=-all
# One reference pass of plain steps serves the tests of long series in every
# build: the x86 builds make it where it is missing, the others find it done.
wzorzec="$PWD/build/wzorzec.txt"

czas() { echo "$(($1 / 60)) min $(($1 % 60)) s"; }
nie_moze() {
    echo "!! $*" >&2
    exit 1
}

# The native build's directory as the native stage configures it; the windows
# and arm stages add their programs for the dialogue table, and run only the
# cases named after them.
natywna_konfiguracja() {
    cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DSUMA_REQUIRE_TESTS=ON -DCMAKE_CXX_FLAGS=-Werror \
        -DSUMA_WZORZEC="$wzorzec" "$@" >/dev/null
}

# The reference pass, as the native build's test wzorzec makes it, for the
# builds that cannot: a file that holds every count is left alone.
wzorzec_natywny() {
    natywna_konfiguracja
    cmake --build build -j "$rdzenie" --target wzorzec
    echo "the reference pass (build/wzorzec.txt), where it is not complete"
    build/tests/wzorzec "$wzorzec"
}

etap_natywne() {
    natywna_konfiguracja
    cmake --build build -j "$rdzenie"
    ctest --test-dir build -j "$rdzenie" --output-on-failure --no-tests=error -E '^(Wine|Arm)\.'
}

etap_model() {
    # One build for both: the software model's steps, as on Arm, tested
    # against the x87 unit's own; and the integer code that every build
    # shares, under the sanitizers.
    mkdir -p build
    cmake -S . -B build-san -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSUMA_SANITIZE=ON -DSUMA_BEZ_X87=ON \
        -DSUMA_REQUIRE_TESTS=ON -DCMAKE_CXX_FLAGS=-Werror -DSUMA_WZORZEC="$wzorzec" >/dev/null
    cmake --build build-san -j "$rdzenie"
    ctest --test-dir build-san -j "$rdzenie" --output-on-failure --no-tests=error
}

etap_clang() {
    mkdir -p build
    # With the code's stated assumptions checked, on the x87 unit's way (the
    # model's build checks them on the model's).
    cmake -S . -B build-clang -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=Release -DSUMA_REQUIRE_TESTS=ON \
        -DSUMA_ZALOZENIA=ON -DCMAKE_CXX_FLAGS=-Werror -DSUMA_WZORZEC="$wzorzec" >/dev/null
    cmake --build build-clang -j "$rdzenie"
    ctest --test-dir build-clang -j "$rdzenie" --output-on-failure --no-tests=error
}

# A cross build and its tests: building lists them, under the build's
# emulator.
krzyzowo() {
    local katalog=$1 lancuch=$2
    shift 2
    cmake -S . -B "$katalog" --toolchain "$lancuch" -DCMAKE_BUILD_TYPE=Release \
        -DSUMA_REQUIRE_TESTS=ON -DSUMA_WZORZEC="$wzorzec" "$@" >/dev/null
    cmake --build "$katalog" -j "$rdzenie"
    ctest --test-dir "$katalog" -j "$rdzenie" --output-on-failure --no-tests=error
}

# The native dialogue table against another build's program, run by its
# emulator: the cases named after it.
dialog_przeciw() {
    local program=$1 zmienna=$2 cel=$3 prefiks=$4
    echo "the native dialogue table against $program"
    natywna_konfiguracja -D"$zmienna=$PWD/$program"
    cmake --build build -j "$rdzenie" --target "$cel"
    ctest --test-dir build -j "$rdzenie" --output-on-failure --no-tests=error -R "^$prefiks\."
}

# The Windows tests always run, under Wine; when they cannot, this fails and
# says why in one line.
wine_nie_moze() {
    nie_moze "the Windows tests cannot run: $* (the set-up: sudo bash scripts/przygotuj.sh)"
}

etap_windows() {
    /lib/ld-linux.so.2 --version >/dev/null 2>&1 ||
        wine_nie_moze "this machine runs no 32-bit x86 programs, not even through QEMU's emulator"
    command -v wine >/dev/null || wine_nie_moze "no wine"
    command -v i686-w64-mingw32-g++-posix >/dev/null || wine_nie_moze "no MinGW-w64 (g++-mingw-w64-i686)"
    wzorzec_natywny

    # A first run of Wine sets up its prefix (about 15 s under the emulator).
    if [[ ! -e ${WINEPREFIX:-$HOME/.wine}/system.reg ]]; then
        echo "setting up the Wine prefix"
        wineboot --init >/dev/null 2>&1 || wine_nie_moze "wineboot --init failed"
    fi
    # Wine's services, started by the first program of a session, keep that
    # program's open files and outlive it; so does the session's wineserver.
    # Here they keep only a file and /dev/null: this check starts the session,
    # and a program of its own, started next, holds it for the whole stage, so
    # that no test starts one with its pipes. (Not wineserver -p: that
    # outlives the run.) The holder waits on a pipe from a process that ends
    # with this script, or with the stage, and the session ends with it. Each
    # program then also starts in a second or two, not several, under the
    # emulator.
    local odpowiedz sesja_wine
    odpowiedz=$(mktemp)
    timeout 300 wine cmd /c echo gotowe </dev/null >"$odpowiedz" 2>/dev/null || true
    grep -q gotowe "$odpowiedz" || wine_nie_moze "Wine does not run a Windows program here (wine cmd /c echo)"
    rm -f "$odpowiedz"
    sesja_wine=$(mktemp)
    { tail --pid=$$ -f /dev/null & echo $! >"$sesja_wine"; wait; } 2>/dev/null | wine cmd /c PAUSE >/dev/null 2>&1 &

    krzyzowo build-win cmake/i686-w64-mingw32.cmake -DSUMA_WINE=ON
    dialog_przeciw build-win/suma.exe SUMA_WINDOWS_EXE main_test_wine Wine
    kill "$(cat "$sesja_wine")" && rm -f "$sesja_wine"
}

etap_arm() {
    command -v qemu-aarch64 >/dev/null ||
        nie_moze "the Arm tests cannot run: no qemu-aarch64 (the set-up: sudo bash scripts/przygotuj.sh)"
    command -v aarch64-linux-gnu-g++ >/dev/null ||
        nie_moze "the Arm tests cannot run: no g++-aarch64-linux-gnu (the set-up: sudo bash scripts/przygotuj.sh)"
    wzorzec_natywny

    krzyzowo build-arm cmake/aarch64-linux-gnu.cmake -DSUMA_BENCH=OFF
    dialog_przeciw build-arm/suma SUMA_ARM_EXE main_test_arm Arm
}

declare -A opis=(
    [przygotuj]="the set-up: packages, QEMU from backports, its registration, the Wine prefix"
    [natywne]="native build and tests"
    [model]="native build with the extended steps in the software model, under AddressSanitizer and UndefinedBehaviorSanitizer"
    [windows]="32-bit Windows build, tested under Wine"
    [arm]="64-bit Arm build, tested under qemu-aarch64"
    [clang]="native build and tests with clang++"
)
podsumowanie=()
for e in "${wybrane[@]}"; do
    echo "== $e: ${opis[$e]}"
    poczatek=$SECONDS
    if [[ $e == przygotuj ]]; then
        bash scripts/przygotuj.sh
    else
        "etap_$e"
    fi
    podsumowanie+=("$(printf '%-10s %s' "$e" "$(czas $((SECONDS - poczatek)))")")
    echo "== $e passed in $(czas $((SECONDS - poczatek)))"
done
echo "== all passed in $(czas "$SECONDS"):"
printf '   %s\n' "${podsumowanie[@]}"
