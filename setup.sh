#!/usr/bin/env bash
# Installs what building and testing need (Debian packages), then configures and builds.
# Used by run.sh and test.sh; safe to run again: it installs only what is missing.
set -euo pipefail
cd "$(dirname "$0")"

packages=(g++ cmake ninja-build pkg-config libncurses-dev libgtest-dev libsdl2-dev tmux clang
          libclang-rt-14-dev libcli11-dev
          dpkg-dev file)  # dpkg-shlibdeps and file: the Debian package (cpack -G DEB)
# What only the tests need: a sound server to record from, a JPEG decoder, the checks of
# the installed manual pages, desktop entry and package.
if [ "${TUERGONG_SETUP_TESTS:-0}" = 1 ]; then
  packages+=(pulseaudio pulseaudio-utils libjpeg-turbo-progs man-db desktop-file-utils lintian)
fi
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}" >&2
  if [ "$(id -u)" -eq 0 ]; then sudo=(); elif command -v sudo >/dev/null; then sudo=(sudo); else
    echo "Please install as root: ${missing[*]}" >&2; exit 1; fi
  export DEBIAN_FRONTEND=noninteractive
  "${sudo[@]}" apt-get update -qq
  "${sudo[@]}" apt-get install -y -qq "${missing[@]}" >/dev/null
fi

build_dir=${TUERGONG_BUILD_DIR:-build}
cmake -S . -B "$build_dir" -G Ninja "$@" >/dev/null
cmake --build "$build_dir"
