#!/usr/bin/env bash
# Sets up (packages, configure, build with warnings as errors) and runs every test suite.
set -euo pipefail
cd "$(dirname "$0")"
# Release: the build type whose optimiser warns the most (the others build the same code).
TUERGONG_SETUP_TESTS=1 ./setup.sh -DCMAKE_BUILD_TYPE=Release -DTUERGONG_WERROR=ON
jobs=$(nproc)
ctest --test-dir build --output-on-failure -j "$jobs"

# The page in a real browser (headless chromium): its own build, then the journey, which
# compares its tones with the native build's renderer.
TUERGONG_SETUP_TESTS=1 tools/build_web.sh
cmake --build build --target tuergong-lid tuergong_wavinfo
tests/web/test_web.sh build-web build

# The unit tests again under AddressSanitizer and UBSan (any finding fails its test). -O1
# keeps the build short and the reports readable (warnings are the first build's task);
# the modem-shim tests preload the sanitizer runtime ahead of the shim themselves; the
# tests that run the editor on a pseudo-terminal run it built so as well.
cmake -S . -B build-asan -G Ninja -DTUERGONG_SANITIZE=ON -DTUERGONG_BENCH=OFF -DTUERGONG_WERROR=OFF \
  -DCMAKE_BUILD_TYPE=Debug "-DCMAKE_CXX_FLAGS_DEBUG=-O1 -g1" >/dev/null
cmake --build build-asan --target unit_tests lid_tests tuergong_modem_shim tuergong
ctest --test-dir build-asan --output-on-failure -L unit -j "$jobs"
# One journey through the transfer screen (F5) with the sanitized editor, to its end: a
# fault there (a serial port outliving its clock) fails it.
bash tests/e2e/test_gong_sim.sh build-asan/tuergong

# The fuzz targets again, built with clang and libFuzzer, each for a few seconds.
targets=$(for f in tests/fuzz/fuzz_*.cpp; do [ -e "$f" ] && basename "$f" .cpp; done)
if [ -n "$targets" ] && command -v clang++ >/dev/null; then
  CXX=clang++ CC=clang cmake -S . -B build-fuzz -G Ninja -DTUERGONG_FUZZ=ON -DTUERGONG_BENCH=OFF \
    -DTUERGONG_WERROR=ON >/dev/null
  # shellcheck disable=SC2086
  cmake --build build-fuzz --target $targets
  ctest --test-dir build-fuzz --output-on-failure -R '^fuzz_' -j "$jobs"
fi
