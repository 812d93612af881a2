#!/usr/bin/env bash
# Sets up (packages, configure, build with warnings as errors) and runs every test suite.
set -euo pipefail
cd "$(dirname "$0")"
./setup.sh -DTUERGONG_WERROR=ON
jobs=$(nproc)
ctest --test-dir build --output-on-failure -j "$jobs"

# The fuzz targets again, built with clang and libFuzzer, each for a few seconds.
targets=$(ls tests/fuzz/fuzz_*.cpp 2>/dev/null | xargs -r -n1 basename | sed 's/\.cpp$//')
if [ -n "$targets" ] && command -v clang++ >/dev/null; then
  CXX=clang++ CC=clang cmake -S . -B build-fuzz -G Ninja -DTUERGONG_FUZZ=ON -DTUERGONG_BENCH=OFF \
    -DTUERGONG_WERROR=ON >/dev/null
  # shellcheck disable=SC2086
  cmake --build build-fuzz --target $targets
  ctest --test-dir build-fuzz --output-on-failure -R '^fuzz_' -j "$jobs"
fi
