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

# apt-get source needs a source index of the release: take the archive's
# address from the machine's own apt configuration.
codename=$(. /etc/os-release && echo "$VERSION_CODENAME")
if ! apt-get indextargets --format '$(TARGET_OF) $(RELEASE)' | grep -qx "deb-src $codename"; then
  archive=$(apt-get indextargets --format '$(REPO_URI) $(RELEASE)' |
            awk -v release="$codename" '$2 == release { print $1; exit }')
  if [ -z "$archive" ]; then
    echo "setup: no apt source for $codename found; cannot fetch libdeflate's source" >&2
    exit 1
  fi
  keyring=/usr/share/keyrings/debian-archive-keyring.gpg
  {
    echo "Types: deb-src"
    echo "URIs: $archive"
    echo "Suites: $codename"
    echo "Components: main"
    [ -f "$keyring" ] && echo "Signed-By: $keyring"
  } | $sudo tee "/etc/apt/sources.list.d/$codename-source.sources" >/dev/null
  $sudo apt-get update
fi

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
