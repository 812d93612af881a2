#!/usr/bin/env bash
# tools/install_packages.sh while another program holds a lock of the package database:
# it says that it waits, naming the holder, goes on once the lock is free, and fails only
# for what apt then says (here: a package that does not exist). Against a package
# database of its own (APT_CONFIG: empty status, no sources), so nothing is installed and
# the machine's own locks are never touched. Needs root (skipped otherwise).
# Usage: test_install_packages.sh SOURCE_DIR
set -u
src=$1
[ "$(id -u)" -eq 0 ] || { echo "skipped: apt-get needs root here"; exit 77; }
tmp=$(mktemp -d)
holder=
script=
trap '[ -n "$holder" ] && kill "$holder" 2>/dev/null; [ -n "$script" ] && kill "$script" 2>/dev/null; rm -rf "$tmp"' EXIT
failed=0
fail() { echo "FAIL: $*" >&2; failed=1; }

mkdir -p "$tmp/dpkg" "$tmp/state/lists/partial" "$tmp/cache/archives/partial" "$tmp/sources.d"
: >"$tmp/dpkg/status"
: >"$tmp/sources.list"
cat >"$tmp/apt.conf" <<CONF
Dir::State "$tmp/state/";
Dir::State::status "$tmp/dpkg/status";
Dir::Cache "$tmp/cache/";
Dir::Etc::sourcelist "$tmp/sources.list";
Dir::Etc::sourceparts "$tmp/sources.d/";
CONF
export APT_CONFIG=$tmp/apt.conf

# Waits up to 30 s until the command given succeeds.
wait_until() {
  for _ in $(seq 300); do "$@" 2>/dev/null && return 0; sleep 0.1; done
  return 1
}

# The lock `apt-get update` takes (the index lists'), then the one `install` takes.
for lock in "$tmp/state/lists/lock" "$tmp/dpkg/lock-frontend"; do
  : >"$tmp/err"
  python3 -c '
import fcntl, os, sys, time
fd = os.open(sys.argv[1], os.O_RDWR | os.O_CREAT)
fcntl.lockf(fd, fcntl.LOCK_EX)
open(sys.argv[2], "w").close()
time.sleep(120)' "$lock" "$tmp/held" &
  holder=$!
  wait_until test -e "$tmp/held" || fail "the lock on $lock was not taken"
  rm -f "$tmp/held"
  bash "$src/tools/install_packages.sh" tuergong-no-such-package 2>"$tmp/err" &
  script=$!
  if wait_until grep -q "waiting for the package database" "$tmp/err"; then
    grep -q "held by process $holder" "$tmp/err" || fail "the wait for $lock does not name the holder: $(cat "$tmp/err")"
    kill -0 "$script" 2>/dev/null || fail "install_packages.sh did not wait for $lock"
  else
    fail "install_packages.sh does not say it waits for $lock: $(cat "$tmp/err")"
  fi
  kill "$holder"
  wait "$holder" 2>/dev/null
  holder=
  wait "$script"
  status=$?
  script=
  # Past the lock, apt refuses the package that does not exist: that, not the lock, ends it.
  [ $status -ne 0 ] || fail "a package that does not exist was installed"
  grep -q "Unable to locate package tuergong-no-such-package" "$tmp/err" ||
    fail "after $lock was free apt-get did not go on: $(cat "$tmp/err")"
done
[ $failed -eq 0 ] && echo "install_packages.sh waits for both locks of the package database, saying so"
exit $failed
