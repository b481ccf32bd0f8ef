#!/usr/bin/env bash
# The Windows release as a user gets it: scripts/release.sh builds and packs
# it, the zip is unpacked into an empty folder, and its programs run from
# there under the 32-bit Wine: lexbuild.exe compiles a small dictionary,
# lexquery.exe looks words up in it through the lexstore.dll beside it, the
# version resources are read back, and lexsetup.exe installs sample packages
# through its window (scripts/demo-installer.sh's tour).
# Run after scripts/build.sh: the version test, the tour and the Wine prefix
# come from the Windows test build.
set -uo pipefail
cd "$(dirname "$0")/.."
source tools/common/tests/cli_checks.sh
bash scripts/release.sh || exit 1
zip=$(ls build/release/lexstore-*-win32.zip)
name=$(basename "$zip" .zip)
version=${name#lexstore-}
version=${version%-win32}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
windows_path() { echo "Z:$(realpath "$1" | tr / '\\')"; }
wine_run=$PWD/scripts/wine-run.sh wine_prefix=$PWD/build/windows/wineprefix
windows() {
  "$wine_run" "$wine_prefix" win32 --again "$@"
}

shipped="README.txt lexbuild.exe lexedit.exe lexpack.exe lexquery.exe lexsetup.exe lexstore.dll"
(cd "$work" && cmake -E tar xf "$OLDPWD/$zip" && cmake -E tar xf "$OLDPWD/${zip%.zip}-debug.zip")
unpacked=$work/$name
check contents "$shipped" "$(ls "$unpacked" | LC_ALL=C sort | tr '\n' ' ' | sed 's/ $//')"
check read-me-names-the-version yes "$(grep -q "lexstore $version for 32-bit Windows" "$unpacked/README.txt" && echo yes)"
# Each binary stripped, with a debug link to a symbol file that has its
# debug information.
for binary in $shipped; do
  [ "$binary" = README.txt ] && continue
  sections=$(i686-w64-mingw32-objdump -h "$unpacked/$binary")
  check "$binary-stripped" no "$(grep -q '\.debug_info' <<<"$sections" && echo yes || echo no)"
  check "$binary-debug-link" yes "$(grep -q '\.gnu_debuglink' <<<"$sections" && echo yes)"
  check "$binary-symbols" yes "$(i686-w64-mingw32-objdump -h "$work/$name-debug/$binary.debug" 2>/dev/null |
                                 grep -q '\.debug_info' && echo yes)"
done
rm -rf "$work/$name-debug"

# A lookup from the unpacked folder: each program as a Windows user starts it,
# in a folder of their dictionary, lexquery.exe finding lexstore.dll beside
# itself. The source has Windows line ends.
mkdir "$work/words"
cd "$work/words"
printf 'apple\ta round fruit\r\nbanana\ta long fruit\r\n' > words.tsv
windows "$unpacked/lexbuild.exe" words.tsv -o words.dic > /dev/null 2>&1
check lexbuild-compiles yes "$([ -s words.dic ] && echo yes)"
check lexquery-finds "$(printf 'apple  [entry 0, tag 0]\na round fruit')" \
  "$(windows "$unpacked/lexquery.exe" words.dic apple 2>&1 | tr -d '\r')"
check lexquery-version "lexquery $version" "$(windows "$unpacked/lexquery.exe" --version 2>&1 | tr -d '\r')"
# File names as dictionary makers give them: Chinese, accented, with spaces
# (the file names reach the programs through the wide command line; Wine
# reads the command line in the locale's encoding, so that is UTF-8 here).
cp words.tsv "词典 été.tsv"
LC_ALL=C.UTF-8 windows "$unpacked/lexbuild.exe" "词典 été.tsv" -o "词典 été.dic" > /dev/null 2>&1
check lexbuild-named-in-chinese yes "$([ -s "词典 été.dic" ] && echo yes)"
check lexquery-named-in-chinese "$(printf 'banana  [entry 1, tag 0]\na long fruit')" \
  "$(LC_ALL=C.UTF-8 windows "$unpacked/lexquery.exe" "词典 été.dic" banana 2>&1 | tr -d '\r')"
cd - > /dev/null

# The version resources of the unpacked binaries.
export LEXSTORE_BINARIES
LEXSTORE_BINARIES=$(windows_path "$unpacked")
windows build/windows/bin/version_resources_test.exe --gtest_brief=1 > "$work/version.log" 2>&1
check version-resources 0 "$?"
[ "$failures" -eq 0 ] || cat "$work/version.log"

# The installer from the zip, driven through its window: a whole
# installation, a second start with nothing to do, a start without the host.
bash scripts/demo-installer.sh "$unpacked" > "$work/tour.log" 2>&1 ||
  bash scripts/demo-installer.sh "$unpacked" > "$work/tour.log" 2>&1
check tour-runs 0 "$?"
tour=$(cat "$work/tour.log")
check tour-installs yes "$(grep -q 'pressing Finish with the box ticked' <<<"$tour" && echo yes)"
check tour-exit-codes "1 1 2" "$(sed -n 's/.*lexsetup ended with exit code \([0-9-]*\).*/\1/p' <<<"$tour" | tr '\n' ' ' | sed 's/ $//')"
check tour-service-stopped yes "$(grep -q 'host service stopped' <<<"$tour" && echo yes)"
check tour-dictionaries-enabled 2 "$(grep -c 'host dictionary .*enable=1' <<<"$tour")"
[ "$failures" -eq 0 ] || cat "$work/tour.log"
checks_done
