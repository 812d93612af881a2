#!/usr/bin/env bash
# Installs the Debian packages named as arguments that are not installed yet (as root, or
# through sudo); does nothing when all are there. While another program (apt, an automatic
# update) holds the package database, it waits for it, at most 10 minutes, and says so.
set -euo pipefail
missing=()
for p in "$@"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
echo "Installing: ${missing[*]}" >&2
if [ "$(id -u)" -eq 0 ]; then sudo=(); elif command -v sudo >/dev/null; then sudo=(sudo); else
  echo "Please install as root: ${missing[*]}" >&2; exit 1; fi
export DEBIAN_FRONTEND=noninteractive
wait_s=600
deadline=$((SECONDS + wait_s))
log=$(mktemp)
trap 'rm -f "$log"' EXIT

# apt-get, its output kept in $log for a failure. Its own lock wait (DPkg::Lock::Timeout)
# covers the package database; the index lists' lock of `update` it does not wait for, so
# a refusal for a lock is tried again until the deadline. The wait is said once, naming
# the program that holds the lock, as soon as apt-get meets it.
said=
apt_get() {
  local line status=
  while :; do
    : >"$log"
    while IFS= read -r line; do
      if [[ $line == "apt-get status "* ]]; then status=${line#apt-get status }; continue; fi
      printf '%s\n' "$line" >>"$log"
      if [[ $line == *"Could not get lock"* ]] && [ -z "$said" ]; then
        echo "setup: waiting for the package database (at most $wait_s s): ${line#*: }" >&2
        said=1
      fi
    done < <(
      status=0
      "${sudo[@]}" apt-get -q -o DPkg::Lock::Timeout="$wait_s" "$@" 2>&1 || status=$?
      printf '\napt-get status %s\n' "$status"  # after a last line without its newline
    )
    [ "$status" = 0 ] && return 0
    grep -q "Could not get lock" "$log" && [ "$SECONDS" -lt "$deadline" ] && { sleep 1; continue; }
    cat "$log" >&2
    return 1
  done
}
apt_get update
apt_get install -y "${missing[@]}"
if [ -n "$said" ]; then echo "setup: the package database is free again, the packages are installed" >&2; fi
