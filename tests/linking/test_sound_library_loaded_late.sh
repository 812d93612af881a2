#!/usr/bin/env bash
# The programs start without SDL2: it is loaded only when the audio output is tried, so it
# must not be among the libraries the dynamic linker loads before main.
set -u
status=0
for program in "$@"; do
  needed=$(readelf -d "$program" | grep NEEDED) || { echo "readelf failed on $program"; exit 1; }
  if grep -qi sdl <<<"$needed"; then
    echo "$program links SDL at start:"; echo "$needed"; status=1
  fi
done
exit $status
