#!/usr/bin/env bash
# Installs what is missing, builds every configuration and runs every test:
# natively and, for the Windows builds, under Wine.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
bash scripts/build.sh

ctest --preset native
# The native build installed to a prefix, with programs built against it.
bash scripts/check-install.sh

# The 32-bit build (the product) runs under the 32-bit Wine: natively where
# the kernel runs 32-bit programs, otherwise through the emulator that
# setup.sh registered.
if grep -qs '^interpreter .*qemu' /proc/sys/fs/binfmt_misc/lexstore-i386; then
  echo "32-bit programs run through qemu-user ($(grep '^interpreter' /proc/sys/fs/binfmt_misc/lexstore-i386 | cut -d' ' -f2))."
else
  echo "32-bit programs run natively."
fi
# A Wine process now and then dies at its start (scripts/wine-run.sh
# --again): a failing Windows test gets one more run, and a real failure
# still fails twice.
ctest --preset windows --repeat until-pass:2
# The release zip, built apart, unpacked and run under the 32-bit Wine.
bash scripts/check-release.sh
ctest --preset windows-x64 --repeat until-pass:2

# The fuzz targets (clang, ASan and UBSan) each run briefly on their seed
# corpus; scripts/fuzz.sh runs one for long.
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j "$(nproc)"
ctest --preset fuzz
