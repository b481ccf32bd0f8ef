#!/usr/bin/env bash
# Builds everything, compiles Debian's GCIDE dictionary with lexbuild, and
# looks words up in it with lexquery, through the library's store service;
# then runs the installer on sample packages (scripts/demo-installer.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
bash scripts/build.sh
dictionary=build/native/gcide.dic
build/native/bin/lexbuild /usr/share/dictd/gcide.index -o "$dictionary"
query=build/native/bin/lexquery
$query "$dictionary" info
$query "$dictionary" find lexicon
$query "$dictionary" find ZEBRA
$query "$dictionary" neighbours "$($query "$dictionary" find dictionary | cut -f1)" 1 3
$query "$dictionary" entry "$($query "$dictionary" find dictionary | cut -f1)"

# The installer: sample packages installed by lexsetup under the 32-bit Wine.
bash scripts/demo-installer.sh
