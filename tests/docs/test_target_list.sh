#!/usr/bin/env bash
# The target list that the architecture page is checked against (cmake/target_list.cmake)
# holds every target of a small tree: one of the root before the list's include, one of
# a subfolder, and one the root defines after it, on its last line.
#   test_target_list.sh SOURCE_DIR
set -uo pipefail
src=$1
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
mkdir "$tmp/sub"
cat >"$tmp/CMakeLists.txt" <<CMAKE
cmake_minimum_required(VERSION 3.20)
project(probe NONE)
add_custom_target(before_the_list)
add_subdirectory(sub)
include("$src/cmake/target_list.cmake")
add_custom_target(after_the_list)
CMAKE
echo 'add_custom_target(in_a_subfolder)' >"$tmp/sub/CMakeLists.txt"
cmake -S "$tmp" -B "$tmp/build" >"$tmp/log" 2>&1 || { cat "$tmp/log" >&2; exit 1; }
listed=$(LC_ALL=C sort "$tmp/build/targets.txt" | tr '\n' ' ')
[ "$listed" = "after_the_list before_the_list in_a_subfolder " ] ||
  { echo "FAIL: targets.txt lists: $listed" >&2; exit 1; }
echo "the target list holds the targets defined before and after it and in subfolders"
