#!/usr/bin/env bash
# Builds every configuration: native Linux, 32-bit Windows (the product) and
# 64-bit Windows (for running the Windows tests under a 64-bit Wine).
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)
for preset in native windows windows-x64; do
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" -j "$jobs"
done
