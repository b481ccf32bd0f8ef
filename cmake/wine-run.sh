#!/usr/bin/env bash
# Runs a Windows test program under Wine in a private prefix.
#   wine-run.sh PREFIX ARCH --start     create the prefix, start a lasting wineserver
#   wine-run.sh PREFIX ARCH --stop      stop that wineserver
#   wine-run.sh PREFIX ARCH PROGRAM [ARGS...]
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

make_prefix() {
  mkdir -p "$(dirname "$prefix")"
  (
    flock 9
    if [ ! -f "$prefix/.lexstore-ready" ]; then
      rm -rf "$prefix"
      "$loader" wineboot.exe --init >/dev/null 2>&1 || true
      "$server" -w
      touch "$prefix/.lexstore-ready"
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
  *)
    make_prefix
    exec "$loader" "$@"
    ;;
esac
