#!/usr/bin/env bash
# The C++ tests once more in a Debug build (no optimisation, the standard library's assertions on):
# what optimisation hides, such as an uninitialised value, an out-of-range operator[] or two
# layouts of one type, fails here. Without the benchmarks; with the embedded interface, which the
# program's tests read. Not part of scripts/tester.sh: on a clean 8-core machine the Debug build
# costs about as much as the Release one.
set -euo pipefail
racine="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
sortie="$racine/build-debug"

cmake -S "$racine" -B "$sortie" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DZARN_BENCH=OFF >/dev/null
cmake --build "$sortie" -j"$(nproc)"

cd "$sortie"
ctest --output-on-failure -j"$(nproc)" --timeout 600
