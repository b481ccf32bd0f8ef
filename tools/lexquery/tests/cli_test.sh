#!/usr/bin/env bash
# lexquery as users run it: where it finds the library.
# Usage: cli_test.sh LEXQUERY LEXBUILD LIBRARY
set -u
lexquery=$1 lexbuild=$2 library=$3
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
failures=0 checks=0
check() {  # check NAME EXPECTED ACTUAL
  checks=$((checks + 1))
  if [ "$2" != "$3" ]; then
    echo "FAIL $1: expected [$2], got [$3]"
    failures=$((failures + 1))
  fi
}

printf 'apple\t0\ta fruit\n' > "$dir/words.tsv"
"$lexbuild" "$dir/words.tsv" -o "$dir/words.dic" > /dev/null

# A copy of lexquery alone in a folder, and one with a broken library
# beside it.
mkdir -p "$dir/alone" "$dir/broken" "$dir/lib"
cp "$lexquery" "$dir/alone/"
cp "$lexquery" "$dir/broken/"
printf 'not a library' > "$dir/broken/$(basename "$library")"
cp "$library" "$dir/lib/"

# Rows: name, expected output (or "fails"), environment, program.
while IFS='|' read -r name expected environment program; do
  actual=$(env $environment "$program" "$dir/words.dic" find apple 2>/dev/null) || actual=fails
  check "$name" "$expected" "$actual"
done <<ROWS
beside-itself|$(printf '0\texact\tapple')||$lexquery
alone-finds-nothing|fails|LD_LIBRARY_PATH=|$dir/alone/lexquery
alone-through-the-search-path|$(printf '0\texact\tapple')|LD_LIBRARY_PATH=$dir/lib|$dir/alone/lexquery
named-by-the-variable|$(printf '0\texact\tapple')|LEXSTORE_LIBRARY=$dir/lib/$(basename "$library")|$dir/alone/lexquery
the-variable-wins|$(printf '0\texact\tapple')|LEXSTORE_LIBRARY=$dir/lib/$(basename "$library")|$dir/broken/lexquery
a-missing-named-file-fails|fails|LEXSTORE_LIBRARY=$dir/none.so|$lexquery
ROWS
check error-names-the-file yes "$(env LEXSTORE_LIBRARY="$dir/none.so" "$lexquery" "$dir/words.dic" find apple 2>&1 |
  grep -q "cannot load $dir/none.so" && echo yes)"

echo "$((checks - failures)) passed, $failures failed"
[ "$failures" -eq 0 ]
