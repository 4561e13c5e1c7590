#!/usr/bin/env bash
# Installs what the tests need, builds the program and runs every test: natively,
# natively under AddressSanitizer and UndefinedBehaviorSanitizer, and the 32-bit
# Windows build under Wine.
set -euo pipefail
cd "$(dirname "$0")/.."

pakiety=(cmake make g++ pkg-config libgtest-dev libgmock-dev googletest libbenchmark-dev
         libmpfr-dev g++-mingw-w64-i686 wine wine32:i386)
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

echo "== 32-bit Windows build, tested under Wine"
wineboot --init >/dev/null 2>&1 || true  # a first run sets up the Wine prefix
cmake -S . -B build-win --toolchain cmake/i686-w64-mingw32.cmake -DCMAKE_BUILD_TYPE=Release \
    -DSUMA_REQUIRE_TESTS=ON >/dev/null
cmake --build build-win -j "$rdzenie"
ctest --test-dir build-win -j "$rdzenie" --output-on-failure

echo "== native build (and the Windows dialogue under Wine)"
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DSUMA_REQUIRE_TESTS=ON \
    -DSUMA_WINDOWS_EXE="$PWD/build-win/suma.exe" >/dev/null
cmake --build build -j "$rdzenie"
ctest --test-dir build -j "$rdzenie" --output-on-failure

echo "== native build under AddressSanitizer and UndefinedBehaviorSanitizer"
cmake -S . -B build-san -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSUMA_SANITIZE=ON \
    -DSUMA_REQUIRE_TESTS=ON >/dev/null
cmake --build build-san -j "$rdzenie"
ctest --test-dir build-san -j "$rdzenie" --output-on-failure
