#!/usr/bin/env bash
# Runs one fuzz target for a while: scripts/fuzz.sh TARGET [SECONDS]
# (default 600; TARGET is one of fuzz/corpus/*). New inputs go to
# build/fuzz/corpus/TARGET, findings to build/fuzz/findings/TARGET; the seeds
# in fuzz/corpus are only read. Without arguments it lists the targets.
set -euo pipefail
cd "$(dirname "$0")/.."
if [ $# -lt 1 ]; then
  echo "usage: scripts/fuzz.sh TARGET [SECONDS]" >&2
  echo "targets: $(ls fuzz/corpus | tr '\n' ' ')" >&2
  exit 2
fi
target=$1
seconds=${2:-600}
[ -d "fuzz/corpus/$target" ] || { echo "no such fuzz target: $target" >&2; exit 2; }
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j "$(nproc)" --target "$target"
mkdir -p "build/fuzz/corpus/$target" "build/fuzz/findings/$target"
exec "build/fuzz/bin/$target" -max_total_time="$seconds" -rss_limit_mb=2048 -print_final_stats=1 \
  -artifact_prefix="build/fuzz/findings/$target/" "build/fuzz/corpus/$target" "fuzz/corpus/$target"
