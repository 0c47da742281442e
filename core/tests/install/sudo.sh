#!/usr/bin/env bash
# sudo.sh SOURCE BUILD, as root: `sudo make install`, run by a user who may not write the
# build BUILD (nobody), builds as that user, not as root: the build fails, nothing is
# installed, and root has written nothing into the build. Skipped (77) where it cannot be
# root or has no sudo.
set -euo pipefail
source=$1 build=$2
if ((EUID != 0)) || ! command -v sudo >/dev/null; then
  echo "SKIP: needs root and sudo, to be the root that sudo makes"
  exit 77
fi
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

# What a build writes whenever it runs, even with nothing to do.
written=("$build/.ninja_log" "$build/CMakeFiles/cmake.verify_globs")
before=$(stat -c '%U %Y' "${written[@]}")
if output=$(SUDO_USER=nobody make -C "$source" --no-print-directory install RELEASE="$build" \
  DESTDIR="$root/stage" JOBS=1 2>&1); then
  fail "make install went on where its user could not build: $output"
fi
[[ ! -e $root/stage ]] || fail "make install installed: $(find "$root/stage" -type f)"
[[ $(stat -c '%U %Y' "${written[@]}") == "$before" ]] ||
  fail "root wrote into the build: $(stat -c '%n %U %y' "${written[@]}")"

((failures == 0))
