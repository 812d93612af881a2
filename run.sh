#!/usr/bin/env bash
# Sets up (packages, configure, build) and starts the melody editor in this terminal;
# with --web, builds the page and serves its folder (build-web/site/) for a browser on this
# machine.
set -euo pipefail
cd "$(dirname "$0")"
if [ "${1:-}" = --web ]; then
  # The page, served on this machine only; the address goes to the terminal.
  ./setup.sh --web >&2
  port=${TUERGONG_WEB_PORT:-8080}
  echo "Der Editor im Browser: http://127.0.0.1:$port/tuergong.html (beenden mit Strg+C)"
  exec python3 -m http.server "$port" --bind 127.0.0.1 --directory build-web/site
fi
# Only the three programs are built (the tests and benchmarks are test.sh's), so that the
# first start does not wait for them.
TUERGONG_SETUP_TARGETS="tuergong tuergong-emu tuergong-lid" ./setup.sh >&2
exec ./build/tuergong
