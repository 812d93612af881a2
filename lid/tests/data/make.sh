#!/usr/bin/env bash
# Makes the MIDI test files with independent programs, so the reader is tested on files it
# did not write itself: abc2midi (Debian package abcmidi) for the ABC sources here and for
# two of the examples that the abcmidi package ships (their guitar chords and drums on, as
# abc2midi plays them), LilyPond for the piano and the named tracks. karaoke.kar is MIDI
# with the words as lyric events. The .mid files are committed; run this only to make them
# again.
set -euo pipefail
cd "$(dirname "$0")"
for abc in *.abc; do
  out=${abc%.abc}.mid
  [ "$abc" = karaoke.abc ] && out=karaoke.kar
  abc2midi "$abc" -o "$out" -silent
done
examples=/usr/share/doc/abcmidi/examples
for tune in boys dergasn; do
  abc2midi "$examples/$tune.abc" -o "abcmidi_$tune.mid" -silent
done
for ly in *.ly; do
  lilypond --loglevel=WARNING -o "${ly%.ly}" "$ly"
  mv "${ly%.ly}.midi" "${ly%.ly}.mid"
done
