#!/usr/bin/env bash
# Installs what building and testing need (Debian packages), then configures and builds.
# Used by run.sh and test.sh; safe to run again: it installs only what is missing.
set -euo pipefail
cd "$(dirname "$0")"
# --web: the page for a browser tab instead (build-web/site/tuergong.html).
if [ "${1:-}" = --web ]; then exec tools/build_web.sh; fi

packages=(g++ cmake ninja-build pkg-config libncurses-dev libgtest-dev libsdl2-dev libpulse-dev tmux clang
          libclang-rt-14-dev libcli11-dev
          dpkg-dev file)  # dpkg-shlibdeps and file: the Debian package (cpack -G DEB)
# What only the tests need: a sound server to record from, a JPEG decoder, the checks of
# the installed manual pages, desktop entry and package (and its hardening), abc2midi for
# tuergong-lid's ABC and abcm2ps to typeset what it writes.
if [ "${TUERGONG_SETUP_TESTS:-0}" = 1 ]; then
  packages+=(pulseaudio pulseaudio-utils libjpeg-turbo-progs man-db desktop-file-utils lintian strace
             clang-format clang-tidy shellcheck devscripts abcmidi abcm2ps  # devscripts: hardening-check
             locales)  # the sources from which a test makes an ISO-8859-1 locale
fi
echo "setup: checking the packages" >&2
tools/install_packages.sh "${packages[@]}"

build_dir=${TUERGONG_BUILD_DIR:-build}
# One build at a time in a build folder (two ninja runs in one folder spoil it): the lock
# is held until this script ends; run.sh's background build takes it too.
mkdir -p "$build_dir"
exec 9>"$build_dir/.setup.lock"
if ! flock -n 9; then
  echo "setup: waiting for the other build in $build_dir/ to end" >&2
  flock 9
fi
echo "setup: configuring $build_dir/" >&2
cmake -S . -B "$build_dir" -G Ninja "$@" >/dev/null
# TUERGONG_SETUP_TARGETS: the targets to build (run.sh: the three programs); all by default.
read -ra targets <<<"${TUERGONG_SETUP_TARGETS:-all}"
echo "setup: building ${targets[*]} in $build_dir/" >&2
cmake --build "$build_dir" --target "${targets[@]}"
