#!/usr/bin/env bash
# The page in a real browser: serves the page's folder (build-web/site/) on a free port of
# 127.0.0.1 and runs the journeys in headless chromium. Needs the native build's tuergong-lid
# and wavinfo (the tones are compared with the native renderer's).
# test_web.sh BUILD_WEB_DIR NATIVE_BUILD_DIR
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
web=$(cd "$1" && pwd)
native=$(cd "$2" && pwd)
work=$(mktemp -d)
server=
# shellcheck source=../e2e/lib.sh
source "$here/../e2e/lib.sh"
# shellcheck source=serve.sh
source "$here/serve.sh"
cleanup() {
  e2e_cleanup
  [ -n "$server" ] && kill "$server" 2>/dev/null
  [ -n "${second_server:-}" ] && kill "$second_server" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

# The native editor's title and editor screens, which the page must show cell for cell.
mkdir "$work/c"
# COM2 is the emulated gong, as in the page.
e2e_start "cd '$work/c' && TUERGONG_DRIVE_C='$work/c' TUERGONG_SOUND=none TUERGONG_COM1=none TUERGONG_COM2=sim TUERGONG_COM3=none TUERGONG_COM4=none exec '$native/tuergong'"
e2e_wait_for "(Leertaste / Space)"
e2e_screen >"$work/native-title.txt"
e2e_tmux capture-pane -e -p -t e2e >"$work/native-title.ansi"
e2e_keys Space
e2e_wait_for "Ges.-Zeilenanzahl: 1"
e2e_screen >"$work/native-editor.txt"
e2e_tmux capture-pane -e -p -t e2e >"$work/native-editor.ansi"
# The screens of screens.txt, for the app journey.
while IFS='|' read -r name keys shown; do
  name=${name// /} shown=$(echo "$shown" | sed 's/^ *//; s/ *$//')
  case $name in '#'* | '') continue ;; esac
  # shellcheck disable=SC2086  # the keys are tmux key names, a word each
  e2e_keys $keys
  e2e_wait_for "$shown"
  [ "$name" = - ] && continue
  e2e_screen >"$work/native-$name.txt"
  e2e_tmux capture-pane -e -p -t e2e >"$work/native-$name.ansi"
done <"$here/screens.txt"
e2e_cleanup
[ "$E2E_FAILED" = 0 ] || exit 1

serve_page "$web/site" "$work/http.log"
source_dir=$(cd "$here/../.." && pwd)
status=0
node "$here/journey.mjs" "$url" "$work" \
  "$native/lid/tuergong-lid" "$native/tests/helpers/tuergong_wavinfo" "$web/site" "$source_dir" \
  "$web/test/gong_double.mjs" || status=1
# The program's waits yield to the browser.
node "$here/journey_waits.mjs" "$url" || status=1
# The staff beside the editor (its notation library loaded only when it is shown).
node "$here/journey_staff.mjs" "$url" "$work" "$native/lid/tuergong-lid" || status=1
# The COM ports: the chooser on F1 and F2, the status bar, the refusals.
node "$here/journey_ports.mjs" "$url" "$web/test/gong_double.mjs" || status=1
# The page as an app: its own server, the page in a folder below the root.
node "$here/journey_app.mjs" "$work" "$web/site" "$source_dir" "$native/lid/tuergong-lid" || status=1

# The files and waits when things go wrong, the page also served under a second path of
# the same origin (two copies of the page share its storage).
mkdir "$work/site"
ln -s "$web/site" "$work/site/eins"
ln -s "$web/site" "$work/site/zwei"
first_server=$server
serve_page "$work/site" "$work/http-site.log" eins/tuergong.html
second_server=$server
server=$first_server
node "$here/journey_storage.mjs" "$url" "${url/eins/zwei}" "$work" "$web/test/gong_double.mjs" || status=1
exit "$status"
