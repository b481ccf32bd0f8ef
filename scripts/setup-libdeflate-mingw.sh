#!/usr/bin/env bash
# Builds libdeflate for the Windows toolchains from Debian's own source
# package and installs the static library beside MinGW-w64's other libraries
# (/usr/TRIPLET/lib). Debian ships no MinGW build of it. Safe to run again:
# a toolchain that has the library already is left alone.
set -euo pipefail

if [ "$(id -u)" -ne 0 ]; then
  sudo=sudo
else
  sudo=
fi

triplets=()
for triplet in i686-w64-mingw32 x86_64-w64-mingw32; do
  [ -f "/usr/$triplet/lib/libdeflate.a" ] || triplets+=("$triplet")
done
[ ${#triplets[@]} -gt 0 ] || exit 0

# apt-get source needs the release's source index.
. "$(dirname "$0")/apt-sources.sh"
add_archive_source deb-src "$(release_codename)"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
chmod a+rwx "$work"  # apt downloads as its own unprivileged user
# apt checks the files against the signed source index; dpkg-source's own
# signature check has no maintainer keys to use here, so its warning is dropped.
(cd "$work" && apt-get source --download-only libdeflate >/dev/null 2>&1 &&
  dpkg-source -x --skip-debianization ./*.dsc source >/dev/null 2>&1) || {
  echo "setup: could not fetch and unpack libdeflate's source package" >&2
  exit 1
}

for triplet in "${triplets[@]}"; do
  # The library's own makefile knows MinGW: only the static library is built.
  make -C "$work/source" -s clean >/dev/null
  make -C "$work/source" -s -j "$(nproc)" CC="$triplet-gcc" AR="$triplet-ar" \
    STATIC_LIB_SUFFIX=.a libdeflate.a
  $sudo install -m 644 "$work/source/libdeflate.h" "/usr/$triplet/include/libdeflate.h"
  $sudo install -m 644 "$work/source/libdeflate.a" "/usr/$triplet/lib/libdeflate.a"
done
