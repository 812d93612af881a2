#!/usr/bin/env bash
# The programs start without SDL2 and libpulse: they are loaded only when the audio output is
# tried, so they must not be among the libraries the dynamic linker loads before main.
set -u
status=0
for program in "$@"; do
  needed=$(readelf -d "$program" | grep NEEDED) || { echo "readelf failed on $program"; exit 1; }
  if grep -qiE "sdl|pulse" <<<"$needed"; then
    echo "$program links a sound library at start:"; echo "$needed"; status=1
  fi
done
exit $status
