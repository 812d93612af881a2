#!/usr/bin/env bash
# The editor in a browser tab against the native build, in one run: builds both (the
# native build in build/, the page in build-web/site/), measures the native editor on a
# pseudo-terminal, then the page in headless chromium. Exit 1 when a goal is missed.
set -euo pipefail
cd "$(dirname "$0")/../.."
TUERGONG_SETUP_TESTS=1 tools/build_web.sh >/dev/null
cmake --build build --target tuergong >/dev/null
work=$(mktemp -d)
server=
cleanup() {
  [ -n "$server" ] && kill "$server" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
# The native program as it would be installed: stripped, its size gzip-compressed.
strip -o "$work/tuergong" build/tuergong
native=$(python3 bench/web/native_numbers.py "$work/tuergong")
native_kb=$(gzip -9c "$work/tuergong" | wc -c | awk '{print $1 / 1024}')
native=${native%\}}", \"size_kb_gzip\": $native_kb}"
# shellcheck source=../../tests/web/serve.sh
source tests/web/serve.sh
serve_page build-web/site /dev/null
node bench/web/bench_web.mjs "$url" build-web/site "$native" build-web/test/gong_double.mjs
