#!/usr/bin/env bash
# Checks that the library exports exactly Initialize, Uninitialize and
# GetService by plain name and, for a Windows DLL, imports only system DLLs.
set -euo pipefail
objdump=$1 library=$2
expected=$'GetService\nInitialize\nUninitialize'
fail() { echo "check-exports: $*" >&2; exit 1; }

case "$library" in
  *.dll)
    dump=$("$objdump" -p "$library")
    # Rows of the export name table: "[ord] name".
    exports=$(sed -n '/\[Ordinal\/Name Pointer\] Table/,/^$/p' <<<"$dump" |
              sed -n 's/^[[:space:]]*\[[[:space:]]*[0-9]*\][[:space:]]*\([^[:space:]]*\)$/\1/p' | sort)
    [ "$exports" = "$expected" ] || fail "exports are: $(echo $exports)"
    imports=$(sed -n 's/^[[:space:]]*DLL Name: //p' <<<"$dump" | tr '[:upper:]' '[:lower:]' | sort -u)
    allowed='^(kernel32|msvcrt|user32|advapi32|ws2_32|wsock32|ntdll|shell32|ole32)\.dll$|^api-ms-win-'
    while read -r dll; do
      [ -z "$dll" ] && continue
      grep -Eq "$allowed" <<<"$dll" || fail "imports a non-system DLL: $dll"
    done <<<"$imports"
    echo "exports: $(echo $exports); imports: $(echo $imports)"
    ;;
  *)
    exports=$("$objdump" -T "$library" | awk '$4 == ".text" {print $NF}' | sort)
    [ "$exports" = "$expected" ] || fail "exported functions are: $(echo $exports)"
    echo "exports: $(echo $exports)"
    ;;
esac
