#!/usr/bin/env bash
# Makes the MIDI test files from their ABC sources with abc2midi (Debian package abcmidi),
# an independent program, so the reader is tested on files it did not write itself.
# The .mid files are committed; run this only to make them again.
set -euo pipefail
cd "$(dirname "$0")"
for abc in *.abc; do
  abc2midi "$abc" -o "${abc%.abc}.mid" -silent
done
