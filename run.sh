#!/usr/bin/env bash
# Sets up (packages, configure, build) and starts the melody editor in this terminal.
set -euo pipefail
cd "$(dirname "$0")"
./setup.sh >&2
exec ./build/tuergong
