#!/usr/bin/env bash
# The command line of lexpack: usage, errors, writing and listing.
set -u
lexpack=$1
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
failures=0 checks=0
fail() { echo "FAIL $*"; failures=$((failures + 1)); }
expect() {  # expect NAME STATUS PATTERN -- COMMAND...
  local name=$1 status=$2 pattern=$3
  shift 4
  checks=$((checks + 1))
  local output
  output=$("$@" 2>&1)
  local actual=$?
  if [ "$actual" -ne "$status" ] || ! grep -q -- "$pattern" <<<"$output"; then
    fail "$name: status $actual, output: $output"
  fi
}

printf 'oxford data' > "$dir/Oxford.DIC"
printf 'ip ranges' > "$dir/ip.dip"

expect help 0 'Usage: lexpack' -- "$lexpack" --help
expect version 0 '^lexpack 1\.0\.0$' -- "$lexpack" --version
expect nothing 2 'an archive to write' -- "$lexpack"
expect no-date 2 'ip.dip: --date is needed' -- "$lexpack" -o "$dir/p.dir" "$dir/ip.dip"
expect dangling 2 'belong to no file' -- "$lexpack" -o "$dir/p.dir" --date 2024-01-01 "$dir/ip.dip" --date x
expect bad-option 2 'unknown option --frob' -- "$lexpack" --frob
expect long-name 1 'the name "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa" has 33 UTF-16 units; at most 31 fit' -- \
  "$lexpack" -o "$dir/p.dir" --date 1 --name aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa "$dir/ip.dip"
expect long-date 1 'the date text' -- "$lexpack" -o "$dir/p.dir" --date 2024-01-01T10:00:00 "$dir/ip.dip"
expect bad-name 1 '"../x.dip" cannot be installed' -- "$lexpack" -o "$dir/p.dir" --date 1 --name ../x "$dir/ip.dip"
expect missing 1 'none.dic' -- "$lexpack" -o "$dir/p.dir" --date 1 "$dir/none.dic"
[ -e "$dir/p.dir" ] && fail "an archive was written after errors"

expect write 0 '2 entries' -- "$lexpack" -o "$dir/p.dir" --date 2024-05-01 --display 'Oxford 英语' "$dir/Oxford.DIC" \
  --date 2023-12-31 --name ranges --extension .dip "$dir/ip.dip"
expect list 0 "$(printf '0\tOxford.DIC\t11\t400\t2024-05-01\tOxford 英语')" -- "$lexpack" --list "$dir/p.dir"
expect list-second 0 "$(printf '1\tranges.dip\t9\t411\t2023-12-31\tranges')" -- "$lexpack" -l "$dir/p.dir"
expect list-header 0 'p.dir: 2 entries, format markers 1/1, data base 400' -- "$lexpack" --list "$dir/p.dir"
[ "$(tail -c 20 "$dir/p.dir")" = "oxford dataip ranges" ] || fail "data area: $(tail -c 20 "$dir/p.dir" | od -c)"
printf 'plain text, long enough for a header' > "$dir/text.dir"
expect list-bad 1 'not a package archive' -- "$lexpack" --list "$dir/text.dir"
expect list-short 1 'shorter than an archive' -- "$lexpack" --list "$dir/Oxford.DIC"

echo "$((checks - failures)) passed, $failures failed"
[ "$failures" -eq 0 ]
