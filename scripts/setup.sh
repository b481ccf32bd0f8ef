#!/usr/bin/env bash
# Installs everything the native and Windows builds and their tests need on a
# Debian 12 machine. Safe to run again: it installs only what is missing.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config
  googletest libgtest-dev libbenchmark-dev
  libicu-dev zlib1g-dev libdeflate-dev libsqlite3-dev libasio-dev dict-gcide
  # the peers the tools are compared with, and the data they serve
  dict dictd sdcv stardict-tools
  dict-wn dict-foldoc dict-jargon dict-vera dict-freedict-deu-eng dict-freedict-eng-deu
  help2man man-db
  clang libclang-rt-14-dev
  g++-mingw-w64-i686 g++-mingw-w64-x86-64 libz-mingw-w64-dev
  wine wine32:i386 wine64 xvfb xauth x11-apps imagemagick fonts-wqy-microhei
)

if [ "$(id -u)" -ne 0 ]; then
  sudo=sudo
else
  sudo=
fi

missing=()
if ! dpkg --print-foreign-architectures | grep -qx i386; then
  $sudo dpkg --add-architecture i386
  need_update=1
fi
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -gt 0 ] || [ "${need_update:-0}" = 1 ]; then
  $sudo apt-get update
fi
if [ ${#missing[@]} -gt 0 ]; then
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y --no-install-recommends "${missing[@]}"
fi

# libdeflate for the Windows toolchains, built from Debian's source package.
bash "$(dirname "$0")/setup-libdeflate-mingw.sh"

# --- 32-bit programs ---------------------------------------------------------
# The 32-bit Wine needs 32-bit x86 programs to run. Where the kernel has no
# IA-32 emulation, qemu-user from the release's backports suite runs them
# through binfmt_misc; the release's own qemu-user is far too slow for Wine
# (close to a minute per process).
bash "$(dirname "$0")/setup-32bit.sh"
