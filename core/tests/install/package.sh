#!/usr/bin/env bash
# package.sh BUILD VERSION: `make package` on the build BUILD makes kimbet_VERSION_<arch>.deb,
# which installs the same files as `make install`, under /usr, and depends on the libraries
# the program links, as dpkg-shlibdeps reads them.
set -euo pipefail
build=$1 version=$2
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

cpack --config "$build/CPackConfig.cmake" -B "$out" >/dev/null
deb=$out/kimbet_${version}_$(dpkg --print-architecture).deb
[[ -f $deb ]] || {
  echo "FAIL: no $deb; made: $(ls "$out")" >&2
  exit 1
}

expected=(
  ./usr/bin/kimbet
  ./usr/share/applications/app.kimbet.desktop.desktop
  ./usr/share/icons/hicolor/scalable/apps/app.kimbet.desktop.svg
  ./usr/share/metainfo/app.kimbet.desktop.metainfo.xml
)
for size in 16 22 24 32 48 64 128 256 512; do
  expected+=("./usr/share/icons/hicolor/${size}x${size}/apps/app.kimbet.desktop.png")
done
if ! difference=$(diff <(printf '%s\n' "${expected[@]}" | sort) \
  <(dpkg-deb -c "$deb" | awk '$1 !~ /^d/ { print $6 }' | sort)); then
  fail "the package's files differ from the expected ones (< expected, > packaged):"
  echo "$difference" >&2
fi

field() { dpkg-deb -f "$deb" "$1"; }
[[ $(field Package) == kimbet ]] || fail "Package: $(field Package)"
[[ $(field Version) == "$version" ]] || fail "Version: $(field Version)"
[[ $(field Section) == editors ]] || fail "Section: $(field Section)"
# The libraries the program stands on, each as a dependency with its least version.
depends=$(field Depends)
for library in libc6 libgtk-3-0 libwebkit2gtk-4.1-0 libglib2.0-0 libsqlite3-0 libsecret-1-0; do
  [[ ", $depends," == *", $library (>= "* ]] || fail "Depends lacks $library: $depends"
done
[[ $(field Recommends) == "git, fonts-noto-core, fonts-noto-cjk" ]] ||
  fail "Recommends: $(field Recommends)"

((failures == 0))
