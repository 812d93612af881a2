#!/usr/bin/env bash
# Sets up (packages, configure, build) and starts the melody editor in this terminal;
# with --web, builds the page and serves it for a browser on this machine.
set -euo pipefail
cd "$(dirname "$0")"
if [ "${1:-}" = --web ]; then
  # The page, served on this machine only; the address goes to the terminal.
  ./setup.sh --web >&2
  port=${TUERGONG_WEB_PORT:-8080}
  echo "Der Editor im Browser: http://127.0.0.1:$port/tuergong.html (beenden mit Strg+C)"
  exec python3 -m http.server "$port" --bind 127.0.0.1 --directory build-web
fi
./setup.sh >&2
exec ./build/tuergong
