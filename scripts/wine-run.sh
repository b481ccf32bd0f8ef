#!/usr/bin/env bash
# Runs a Windows test program under Wine in a private prefix.
#   wine-run.sh PREFIX ARCH --start     create the prefix, start a lasting wineserver
#   wine-run.sh PREFIX ARCH --stop      stop that wineserver
#   wine-run.sh PREFIX ARCH PROGRAM [ARGS...]
#   wine-run.sh PREFIX ARCH --again PROGRAM [ARGS...]
#                                       the same, run once more if it fails
# ARCH is win32 or win64, the bitness of the programs.
set -euo pipefail
prefix=$1 arch=$2
shift 2

export WINEPREFIX=$prefix WINEARCH=$arch WINEDEBUG=${WINEDEBUG:--all}
# No Mono or Gecko installer prompts while the prefix is made.
export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-mscoree,mshtml=}
if [ "$arch" = win64 ]; then
  loader=/usr/lib/wine/wine64
  server=/usr/lib/wine/wineserver64
else
  loader=/usr/lib/wine/wine
  server=/usr/lib/wine/wineserver
fi

# How windows look on a virtual X server, for the installer's window tests
# and screenshots: with no window manager there, Wine draws the title bars
# itself; and the installer's texts are Chinese, so the prefix gets a CJK
# font linked behind the dialog fonts (else they are drawn as boxes).
cjk_font=/usr/share/fonts/truetype/wqy/wqy-microhei.ttc
set_up_display() {
  "$loader" reg.exe add 'HKCU\Software\Wine\X11 Driver' /v Decorated /d N /f >/dev/null 2>&1
  [ -f "$cjk_font" ] || return 0
  cp "$cjk_font" "$prefix/drive_c/windows/Fonts/"
  local face
  for face in Tahoma "MS Shell Dlg" "MS Shell Dlg 2" "Microsoft Sans Serif" "Segoe UI"; do
    "$loader" reg.exe add 'HKLM\Software\Microsoft\Windows NT\CurrentVersion\FontLink\SystemLink' \
      /v "$face" /t REG_MULTI_SZ /d 'wqy-microhei.ttc,WenQuanYi Micro Hei' /f >/dev/null 2>&1
  done
}

# The marker names the prefix's layout: a prefix made before the font and
# the title bars is made again.
ready_marker=.lexstore-ready-2
make_prefix() {
  mkdir -p "$(dirname "$prefix")"
  (
    flock 9
    if [ ! -f "$prefix/$ready_marker" ]; then
      rm -rf "$prefix"
      "$loader" wineboot.exe --init >/dev/null 2>&1 || true
      set_up_display
      "$server" -w
      touch "$prefix/$ready_marker"
    fi
  ) 9>"$prefix.lock"
}

case "${1:-}" in
  --start)
    # Every process that outlives this call (the server and the helper
    # processes Wine starts) must let go of the test runner's output pipes,
    # or the runner waits for them.
    make_prefix </dev/null >/dev/null 2>&1
    "$server" -p </dev/null >/dev/null 2>&1
    "$loader" wineboot.exe </dev/null >/dev/null 2>&1 || true
    ;;
  --stop)
    "$server" -k 2>/dev/null || true
    ;;
  --again)
    # A Wine process now and then dies at its start, before the program
    # runs (no output, a few hundredths of a second). A program that fails
    # therefore gets one more run, and a real failure still fails twice.
    # (ctest gives a failing Windows test its second run the same way:
    # scripts/test.sh.)
    shift
    make_prefix
    "$loader" "$@" || "$loader" "$@"
    ;;
  *)
    make_prefix
    exec "$loader" "$@"
    ;;
esac
