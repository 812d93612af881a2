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
# The editor starts as soon as it is built. The other two programs and what an install
# needs are built meanwhile, in the background and niced, their output in a log, holding
# the build folder's lock (as setup.sh does), so no second build runs in it at the same
# time; after the editor ends, run.sh waits for them, so the build folder is complete
# (`cmake --install build` works) once it returns. The tests and benchmarks are test.sh's.
TUERGONG_SETUP_TARGETS=tuergong ./setup.sh >&2
rest=(tuergong-emu tuergong-lid man_pages changelog)
log=build/rest-of-build.log
flock build/.setup.lock nice -n 10 cmake --build build --target "${rest[@]}" >"$log" 2>&1 </dev/null &
builder=$!
status=0
./build/tuergong || status=$?
if kill -0 "$builder" 2>/dev/null; then
  echo "setup: building ${rest[*]} in build/ to the end (the output in $log)" >&2
fi
if ! wait "$builder"; then
  tail -n 20 "$log" >&2
  echo "setup: building ${rest[*]} failed; the whole output is in $log" >&2
  [ "$status" -ne 0 ] || status=1
fi
exit "$status"
