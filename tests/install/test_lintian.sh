#!/usr/bin/env bash
# lintian on the package made by test_package.sh: no errors; warnings are shown.
# Usage: test_lintian.sh PACKAGE_DIR   (exit 77: skipped)
set -u
if ! command -v lintian >/dev/null; then
  echo "SKIP: lintian is not installed (Debian package lintian; ./test.sh installs it)"
  exit 77
fi
deb=$(find "$1" -maxdepth 1 -name "tuergong_*.deb" | head -n1)
[ -n "$deb" ] || { echo "FAIL: no package in $1" >&2; exit 1; }
# As root lintian says so on stderr; that line is no finding.
lintian --fail-on error --display-level ">=warning" "$deb" 2> >(grep -v "running with root" >&2)
