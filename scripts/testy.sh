#!/usr/bin/env bash
# Installs what the tests need, builds the program and runs every test: once in
# a plain build, once under AddressSanitizer and UndefinedBehaviorSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."

pakiety=(cmake make g++ pkg-config libgtest-dev libgmock-dev libbenchmark-dev libmpfr-dev)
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

echo "== native build"
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build -j "$rdzenie"
ctest --test-dir build -j "$rdzenie" --output-on-failure

echo "== native build under AddressSanitizer and UndefinedBehaviorSanitizer"
cmake -S . -B build-san -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSUMA_SANITIZE=ON >/dev/null
cmake --build build-san -j "$rdzenie"
ctest --test-dir build-san -j "$rdzenie" --output-on-failure
