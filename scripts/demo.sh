#!/usr/bin/env bash
# Builds everything, then lets lexquery load the library and report what the
# store service says about a sample file.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
bash scripts/build.sh
sample=build/native/sample.txt
printf 'a plain text file, not a dictionary\n' > "$sample"
build/native/bin/lexquery info "$sample"
