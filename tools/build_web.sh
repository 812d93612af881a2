#!/usr/bin/env bash
# Builds the editor's page into build-web/site/ (tuergong.html and what it loads): Debian's
# emscripten, the terminal (xterm.js) from the npm registry as pinned in web/package-lock.json.
# With TUERGONG_SETUP_TESTS=1 also what the browser journeys need (chromium, puppeteer-core,
# openssl).
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(emscripten cmake ninja-build librsvg2-bin)  # rsvg-convert: the app's icons
[ "${TUERGONG_SETUP_TESTS:-0}" = 1 ] && packages+=(chromium openssl)  # openssl: the HTTPS journey's certificate
command -v npm >/dev/null || packages+=(npm)
tools/install_packages.sh "${packages[@]}"

# Debian's emscripten finds its JavaScript parser (node-acorn) only on Debian's module path.
export NODE_PATH=/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}
# npm ci installs exactly the lock file's versions; again only when the lock file changed.
stamp=web/node_modules/.package-lock.json
if [ ! -f "$stamp" ] || [ web/package-lock.json -nt "$stamp" ]; then
  if [ "${TUERGONG_SETUP_TESTS:-0}" = 1 ]; then
    (cd web && npm ci --no-audit --no-fund --loglevel=error)
  else
    (cd web && npm ci --omit=dev --no-audit --no-fund --loglevel=error)
  fi
fi
emcmake cmake --preset web >/dev/null
cmake --build build-web
