#!/usr/bin/env bash
# Installs what is missing, builds every configuration and runs every test:
# natively and, for the Windows builds, under Wine.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
bash scripts/build.sh

ctest --preset native

# The 32-bit build runs under the 32-bit Wine, which needs a kernel that
# executes 32-bit programs itself (through an emulator registered for them,
# every Wine process takes close to a minute to start). Where it cannot, only
# the DLL's static checks run, and the same tests run on the 64-bit Windows
# build under the 64-bit Wine.
runs_32bit_natively() {
  /lib/ld-linux.so.2 --version >/dev/null 2>&1 || return 1
  ! grep -qs 'interpreter .*qemu' /proc/sys/fs/binfmt_misc/* 2>/dev/null
}
if runs_32bit_natively; then
  ctest --preset windows
else
  echo "This machine cannot execute 32-bit programs: checking the 32-bit DLL statically."
  ctest --preset windows -R '^library_exports$'
fi
ctest --preset windows-x64
