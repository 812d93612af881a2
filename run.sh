#!/usr/bin/env bash
# Sets up (packages, configure, build) and starts the melody editor in this terminal.
set -euo pipefail
cd "$(dirname "$0")"
# Only the three programs are built (the tests and benchmarks are test.sh's), so that the
# first start does not wait for them.
TUERGONG_SETUP_TARGETS="tuergong tuergong-emu tuergong-lid" ./setup.sh >&2
exec ./build/tuergong
