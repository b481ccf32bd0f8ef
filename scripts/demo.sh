#!/usr/bin/env bash
# Builds everything, compiles Debian's GCIDE dictionary with lexbuild, and
# lets lexquery open it through the library's store service.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
bash scripts/build.sh
dictionary=build/native/gcide.dic
build/native/bin/lexbuild /usr/share/dictd/gcide.index -o "$dictionary"
build/native/bin/lexquery info "$dictionary"
