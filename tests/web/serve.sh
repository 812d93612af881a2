# shellcheck shell=bash
# Serving a folder on a free port of 127.0.0.1 for the page's tests and benchmark:
# serve_page DIR LOG [PAGE] sets server (the pid) and url (the address of PAGE, by default
# tuergong.html).
# shellcheck disable=SC2034  # server and url are the caller's
serve_page() {
  local port
  port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
  python3 -m http.server "$port" --bind 127.0.0.1 --directory "$1" >"$2" 2>&1 &
  server=$!
  url="http://127.0.0.1:$port/${3:-tuergong.html}"
  for _ in $(seq 100); do
    python3 -c "import urllib.request; urllib.request.urlopen('$url')" 2>/dev/null && return 0
    sleep 0.1
  done
  echo "FAIL: the page was not served on $url" >&2
  return 1
}
