#!/usr/bin/env bash
# The page in a real browser: serves build-web/ on a free port of 127.0.0.1 and runs the
# journey in headless chromium. Needs the native build's tuergong-lid and wavinfo (the
# tones are compared with the native renderer's).
# test_web.sh BUILD_WEB_DIR NATIVE_BUILD_DIR
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
web=$(cd "$1" && pwd)
native=$(cd "$2" && pwd)
work=$(mktemp -d)
server=
# shellcheck source=../e2e/lib.sh
source "$here/../e2e/lib.sh"
cleanup() {
  e2e_cleanup
  [ -n "$server" ] && kill "$server" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

# The native editor's title and editor screens, which the page must show cell for cell.
mkdir "$work/c"
e2e_start "cd '$work/c' && TUERGONG_DRIVE_C='$work/c' TUERGONG_SOUND=none TUERGONG_COM1=none exec '$native/tuergong'"
e2e_wait_for "(Leertaste / Space)"
e2e_screen >"$work/native-title.txt"
e2e_tmux capture-pane -e -p -t e2e >"$work/native-title.ansi"
e2e_keys Space
e2e_wait_for "Ges.-Zeilenanzahl: 1"
e2e_screen >"$work/native-editor.txt"
e2e_tmux capture-pane -e -p -t e2e >"$work/native-editor.ansi"
e2e_cleanup
[ "$E2E_FAILED" = 0 ] || exit 1

port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
python3 -m http.server "$port" --bind 127.0.0.1 --directory "$web" >"$work/http.log" 2>&1 &
server=$!
for _ in $(seq 100); do
  python3 -c "import urllib.request; urllib.request.urlopen('http://127.0.0.1:$port/tuergong.html')" \
    2>/dev/null && break
  sleep 0.1
done
node "$here/journey.mjs" "http://127.0.0.1:$port/tuergong.html" "$work" \
  "$native/lid/tuergong-lid" "$native/tests/helpers/tuergong_wavinfo" "$web" "$(cd "$here/../.." && pwd)"
