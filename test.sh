#!/usr/bin/env bash
# Sets up (packages, configure, build with warnings as errors) and runs every test suite.
set -euo pipefail
cd "$(dirname "$0")"
./setup.sh -DTUERGONG_WERROR=ON
jobs=$(nproc)
ctest --test-dir build --output-on-failure -j "$jobs"

# The fuzz targets again, built with clang and libFuzzer, each for a few seconds.
if command -v clang++ >/dev/null; then
  CXX=clang++ CC=clang TUERGONG_BUILD_DIR=build-fuzz ./setup.sh -DTUERGONG_FUZZ=ON \
    -DTUERGONG_BENCH=OFF -DTUERGONG_WERROR=ON
  ctest --test-dir build-fuzz --output-on-failure -R '^fuzz_' -j "$jobs"
fi
