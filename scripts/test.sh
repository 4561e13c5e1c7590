#!/usr/bin/env bash
# Builds the program and runs every test, in stages:
#   native   the native build and its tests (g++)
#   model    natively with the extended steps in the software model, under
#            AddressSanitizer and UndefinedBehaviorSanitizer
#   windows  the 32-bit Windows build, its tests under Wine, and the native
#            dialogue table against its suma.exe
#   arm      the 64-bit Arm build, its tests under QEMU's user-mode emulator,
#            and the native dialogue table against its suma
#   clang    the sources' layout (.clang-format), the native build and its
#            tests with clang++
# Each build's package (.deb, .zip) is made and looked into.
#
#   bash scripts/test.sh                    the set-up, then every stage
#   bash scripts/test.sh native [...]       the stages named, in that order
#
# With no stage named it first sets the machine up (scripts/setup.sh: as root,
# where something is missing). A stage named runs on its own once that has
# been done, and needs no root; native needs no more than the native
# toolchain and libraries. A stage that needs what another makes takes it
# when it is there and makes it otherwise: the reference pass of plain steps
# that the native build makes (build/reference_pass.txt), and, for the
# dialogue table against the Windows or Arm program, the native build's test
# program.
set -euo pipefail
cd "$(dirname "$0")/.."

stages=(native model windows arm clang)
if (($# == 0)); then
    chosen=(setup "${stages[@]}")
else
    chosen=("$@")
    for s in "${chosen[@]}"; do
        [[ " setup ${stages[*]} " == *" $s "* ]] ||
            { echo "usage: bash scripts/test.sh [STAGE]..., the stages: setup ${stages[*]}" >&2; exit 2; }
    done
fi

cores=$(nproc)
export WINEDEBUG=-all
# One reference pass of plain steps serves the tests of long series in every
# build: the x86 builds make it where it is missing, the others find it done.
reference_pass="$PWD/build/reference_pass.txt"

duration() { echo "$(($1 / 60)) min $(($1 % 60)) s"; }
cannot() {
    echo "!! $*" >&2
    exit 1
}

# The native build's directory as the native stage configures it; the windows
# and arm stages add their programs for the dialogue table, and run only the
# cases named after them.
native_configure() {
    cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DSUMA_REQUIRE_TESTS=ON -DCMAKE_CXX_FLAGS=-Werror \
        -DSUMA_REFERENCE_PASS="$reference_pass" "$@" >/dev/null
}

# The reference pass, as the native build's test reference_pass makes it, for
# the builds that cannot: a file that holds every count is left alone.
native_reference_pass() {
    native_configure
    cmake --build build -j "$cores" --target reference_pass
    echo "the reference pass (build/reference_pass.txt), where it is not complete"
    build/tests/reference_pass "$reference_pass"
}

stage_native() {
    native_configure
    cmake --build build -j "$cores"
    ctest --test-dir build -j "$cores" --output-on-failure --no-tests=error -E '^(Wine|Arm)\.'
}

stage_model() {
    # One build for both: the software model's steps, as on Arm, tested
    # against the x87 unit's own; and the integer code that every build
    # shares, under the sanitizers.
    mkdir -p build
    cmake -S . -B build-san -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSUMA_SANITIZE=ON -DSUMA_NO_X87=ON \
        -DSUMA_REQUIRE_TESTS=ON -DCMAKE_CXX_FLAGS=-Werror -DSUMA_REFERENCE_PASS="$reference_pass" >/dev/null
    cmake --build build-san -j "$cores"
    ctest --test-dir build-san -j "$cores" --output-on-failure --no-tests=error
}

# The C++ sources, to check their layout: every .h, .cpp and .inc of src/,
# tests/ and bench/ but the generated tables.
cpp_sources() {
    find src tests bench -type f \( -name '*.h' -o -name '*.cpp' -o -name '*.inc' \) ! -path 'tests/tables/*.inc' | sort
}

stage_clang() {
    echo "the layout of the sources, as .clang-format has it"
    cpp_sources | xargs clang-format --dry-run --Werror ||
        cannot "clang-format would change the files above: clang-format -i on them"
    mkdir -p build
    # With the code's stated assumptions checked, on the x87 unit's way (the
    # model's build checks them on the model's).
    cmake -S . -B build-clang -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=Release -DSUMA_REQUIRE_TESTS=ON \
        -DSUMA_CHECKS=ON -DCMAKE_CXX_FLAGS=-Werror -DSUMA_REFERENCE_PASS="$reference_pass" >/dev/null
    cmake --build build-clang -j "$cores"
    ctest --test-dir build-clang -j "$cores" --output-on-failure --no-tests=error
}

# A cross build and its tests: building lists them, under the build's
# emulator.
cross_build() {
    local dir=$1 toolchain=$2
    shift 2
    cmake -S . -B "$dir" --toolchain "$toolchain" -DCMAKE_BUILD_TYPE=Release \
        -DSUMA_REQUIRE_TESTS=ON -DSUMA_REFERENCE_PASS="$reference_pass" "$@" >/dev/null
    cmake --build "$dir" -j "$cores"
    ctest --test-dir "$dir" -j "$cores" --output-on-failure --no-tests=error
}

# The native dialogue table against another build's program, run by its
# emulator: the cases named after it.
dialogue_against() {
    local program=$1 variable=$2 target=$3 prefix=$4
    echo "the native dialogue table against $program"
    native_configure -D"$variable=$PWD/$program"
    cmake --build build -j "$cores" --target "$target"
    ctest --test-dir build -j "$cores" --output-on-failure --no-tests=error -R "^$prefix\."
}

# The Windows tests always run, under Wine; when they cannot, this fails and
# says why in one line.
wine_cannot() {
    cannot "the Windows tests cannot run: $* (the set-up: sudo bash scripts/setup.sh)"
}

stage_windows() {
    /lib/ld-linux.so.2 --version >/dev/null 2>&1 ||
        wine_cannot "this machine runs no 32-bit x86 programs, not even through QEMU's emulator"
    command -v wine >/dev/null || wine_cannot "no wine"
    command -v i686-w64-mingw32-g++-posix >/dev/null || wine_cannot "no MinGW-w64 (g++-mingw-w64-i686)"
    native_reference_pass

    # A first run of Wine sets up its prefix (about 15 s under the emulator).
    if [[ ! -e ${WINEPREFIX:-$HOME/.wine}/system.reg ]]; then
        echo "setting up the Wine prefix"
        wineboot --init >/dev/null 2>&1 || wine_cannot "wineboot --init failed"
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
    local answer wine_session
    answer=$(mktemp)
    timeout 300 wine cmd /c echo ready </dev/null >"$answer" 2>/dev/null || true
    grep -q ready "$answer" || wine_cannot "Wine does not run a Windows program here (wine cmd /c echo)"
    rm -f "$answer"
    wine_session=$(mktemp)
    { tail --pid=$$ -f /dev/null & echo $! >"$wine_session"; wait; } 2>/dev/null | wine cmd /c PAUSE >/dev/null 2>&1 &

    cross_build build-win cmake/i686-w64-mingw32.cmake -DSUMA_WINE=ON
    dialogue_against build-win/suma.exe SUMA_WINDOWS_EXE dialogue_test_wine Wine
    kill "$(cat "$wine_session")" && rm -f "$wine_session"
}

stage_arm() {
    command -v qemu-aarch64 >/dev/null ||
        cannot "the Arm tests cannot run: no qemu-aarch64 (the set-up: sudo bash scripts/setup.sh)"
    command -v aarch64-linux-gnu-g++ >/dev/null ||
        cannot "the Arm tests cannot run: no g++-aarch64-linux-gnu (the set-up: sudo bash scripts/setup.sh)"
    native_reference_pass

    cross_build build-arm cmake/aarch64-linux-gnu.cmake -DSUMA_BENCH=OFF
    dialogue_against build-arm/suma SUMA_ARM_EXE dialogue_test_arm Arm
}

declare -A description=(
    [setup]="the set-up: packages, QEMU from backports, its registration, the Wine prefix"
    [native]="native build and tests"
    [model]="native build with the extended steps in the software model, under AddressSanitizer and UndefinedBehaviorSanitizer"
    [windows]="32-bit Windows build, tested under Wine"
    [arm]="64-bit Arm build, tested under qemu-aarch64"
    [clang]="the sources' layout, native build and tests with clang++"
)
summary=()
for s in "${chosen[@]}"; do
    echo "== $s: ${description[$s]}"
    start=$SECONDS
    if [[ $s == setup ]]; then
        bash scripts/setup.sh
    else
        "stage_$s"
    fi
    summary+=("$(printf '%-10s %s' "$s" "$(duration $((SECONDS - start)))")")
    echo "== $s passed in $(duration $((SECONDS - start)))"
done
echo "== all passed in $(duration "$SECONDS"):"
printf '   %s\n' "${summary[@]}"
