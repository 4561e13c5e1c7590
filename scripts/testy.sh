#!/usr/bin/env bash
# Installs what the tests need, builds the program and runs every test: natively,
# natively under AddressSanitizer and UndefinedBehaviorSanitizer, and the 32-bit
# Windows build under Wine. Each build's package (.deb, .zip) is made and looked
# into.
set -euo pipefail
cd "$(dirname "$0")/.."

pakiety=(cmake make g++ pkg-config libgtest-dev libgmock-dev googletest libbenchmark-dev
         libmpfr-dev g++-mingw-w64-i686 wine wine32:i386 dpkg-dev file python3 man-db)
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

# Wine runs the 32-bit Windows build only where this machine can run 32-bit x86
# programs itself (some virtual machines cannot). Elsewhere the Windows build is
# still built with all its tests, but only those that need no Wine are run (its
# .zip is made and looked into), and this says so.
wine_dziala=OFF
if /lib/ld-linux.so.2 --version >/dev/null 2>&1; then
    wineboot --init >/dev/null 2>&1 || true  # a first run sets up the Wine prefix
    if timeout 300 wine cmd /c echo gotowe 2>/dev/null | grep -q gotowe; then
        wine_dziala=ON
    fi
fi
if [[ $wine_dziala == OFF ]]; then
    echo "!! this machine cannot run 32-bit x86 programs: the Windows build is built, its tests under Wine are NOT run"
fi

# One reference pass of plain steps serves the tests of long series in every
# build: the native build makes it, the others find it done.
wzorzec="$PWD/build/wzorzec.txt"

echo "== build: 32-bit Windows"
cmake -S . -B build-win --toolchain cmake/i686-w64-mingw32.cmake -DCMAKE_BUILD_TYPE=Release \
    -DSUMA_REQUIRE_TESTS=ON -DSUMA_WINE="$wine_dziala" -DSUMA_WZORZEC="$wzorzec" >/dev/null
cmake --build build-win -j "$rdzenie"

echo "== native build (and the Windows dialogue under Wine)"
wine_exe=""
if [[ $wine_dziala == ON ]]; then
    wine_exe="$PWD/build-win/suma.exe"
fi
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DSUMA_REQUIRE_TESTS=ON \
    -DSUMA_WINDOWS_EXE="$wine_exe" -DSUMA_WZORZEC="$wzorzec" >/dev/null
cmake --build build -j "$rdzenie"
ctest --test-dir build -j "$rdzenie" --output-on-failure

echo "== 32-bit Windows build, tested under Wine"
ctest --test-dir build-win -j "$rdzenie" --output-on-failure

echo "== native build under AddressSanitizer and UndefinedBehaviorSanitizer"
cmake -S . -B build-san -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSUMA_SANITIZE=ON \
    -DSUMA_REQUIRE_TESTS=ON -DSUMA_WZORZEC="$wzorzec" >/dev/null
cmake --build build-san -j "$rdzenie"
ctest --test-dir build-san -j "$rdzenie" --output-on-failure
