#!/usr/bin/env bash
# The installer at work: two sample dictionaries compiled with lexbuild and
# packed with lexpack beside lexsetup.exe, then the wizard run under the
# 32-bit Wine (on a virtual X server when there is no display) against a
# stand-in host installation: a whole installation, a second start with
# nothing to do, a start without the host. A screenshot of each page is
# saved under build/demo-installer/screenshots. Run after scripts/build.sh.
# Usage: demo-installer.sh [FOLDER]: the lexsetup.exe of FOLDER (by default
# the one of the Windows build; the release check gives its unpacked zip).
set -euo pipefail
installer_from=$(realpath "${1:-$(dirname "$0")/../build/windows/bin}")
cd "$(dirname "$0")/.."
native=build/native/bin
windows=build/windows/bin
demo=build/demo-installer
rm -rf "$demo"
mkdir -p "$demo/sources" "$demo/installer" "$demo/screenshots"

printf '词典\t0\tA book of the words of a language, with their meanings.\n字\t0\tA written character.\n' \
  > "$demo/sources/lexicon.tsv"
printf '一石二鸟\t0\tTo kill two birds with one stone.\n画蛇添足\t0\tTo ruin something by adding what it does not need.\n' \
  > "$demo/sources/idioms.tsv"
for name in lexicon idioms; do
  "$native/lexbuild" "$demo/sources/$name.tsv" -o "$demo/sources/$name.dic"
done
"$native/lexpack" -o "$demo/installer/chinese.dir" \
  --date 2026-12-01 --display 现代汉语词典 "$demo/sources/lexicon.dic" \
  --date 2026-12-01 --display 成语词典 "$demo/sources/idioms.dic"
"$native/lexpack" --list "$demo/installer/chinese.dir"
# lexver.dll is the stand-in of the host's date library (tests/standin).
cp "$installer_from/lexsetup.exe" "$windows/lexver.dll" "$demo/installer/"

installer_folder="Z:$(realpath "$demo/installer" | tr / '\\')"
# A Wine server that a program run just before has left running keeps that
# program's desktop, which has no display: the wizard would open there, out
# of sight. The tour starts a server of its own on the virtual display.
scripts/wine-run.sh "$PWD/build/windows/wineprefix" win32 --stop
tour=(scripts/wine-run.sh "$PWD/build/windows/wineprefix" win32 "$windows/wizard_tour.exe" "$installer_folder")
export LEXSETUP_SCREENSHOTS=$PWD/$demo/screenshots
if [ -z "${DISPLAY:-}" ]; then
  xvfb-run -a -s "-screen 0 1024x768x24" "${tour[@]}"
else
  "${tour[@]}"
fi
for shot in "$demo"/screenshots/*.bmp; do
  convert "$shot" "${shot%.bmp}.png" && rm "$shot"
done
echo "Screenshots of the wizard's pages: $(ls "$demo"/screenshots/*.png | tr '\n' ' ')"
