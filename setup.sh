#!/usr/bin/env bash
# Installs what building and testing need (Debian packages), then configures and builds.
# Used by run.sh and test.sh; safe to run again: it installs only what is missing.
set -euo pipefail
cd "$(dirname "$0")"

packages=(g++ cmake ninja-build pkg-config libncurses-dev libgtest-dev libsdl2-dev libpulse-dev tmux clang
          libclang-rt-14-dev libcli11-dev
          dpkg-dev file)  # dpkg-shlibdeps and file: the Debian package (cpack -G DEB)
# What only the tests need: a sound server to record from, a JPEG decoder, the checks of
# the installed manual pages, desktop entry and package, abc2midi for tuergong-lid's ABC.
if [ "${TUERGONG_SETUP_TESTS:-0}" = 1 ]; then
  packages+=(pulseaudio pulseaudio-utils libjpeg-turbo-progs man-db desktop-file-utils lintian strace
             clang-format clang-tidy shellcheck abcmidi)
fi
tools/install_packages.sh "${packages[@]}"

build_dir=${TUERGONG_BUILD_DIR:-build}
cmake -S . -B "$build_dir" -G Ninja "$@" >/dev/null
cmake --build "$build_dir"
