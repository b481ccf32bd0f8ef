#!/usr/bin/env bash
# The command line of lexbuild: usage, errors and a successful run.
set -u
lexbuild=$1
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
failures=0
expect() {  # expect NAME STATUS PATTERN -- COMMAND...
  local name=$1 status=$2 pattern=$3
  shift 4
  local output
  output=$("$@" 2>&1)
  local actual=$?
  if [ "$actual" -ne "$status" ] || ! grep -q -- "$pattern" <<<"$output"; then
    echo "FAIL $name: status $actual, output: $output"
    failures=$((failures + 1))
  fi
}

printf 'apple\t1\ta fruit\nApple\t0x10\tthe company\n' > "$dir/good.tsv"
printf 'apple\t1\tx\napple\t2\ty\n' > "$dir/dup.tsv"
printf '10.0.0.0\tten\n1.2.3.4\tone\n' > "$dir/ranges.txt"

expect help 0 'Usage: lexbuild' -- "$lexbuild" --help
expect version 0 '^lexbuild 1\.0\.0$' -- "$lexbuild" --version
expect no-output 2 'an input and an output' -- "$lexbuild" "$dir/good.tsv"
expect bad-option 2 'unknown option --frobnicate' -- "$lexbuild" --frobnicate "$dir/good.tsv" -o "$dir/x"
expect bad-number 2 '--block-size needs a number' -- "$lexbuild" --block-size ten "$dir/good.tsv" -o "$dir/x"
expect missing-input 1 'cannot open' -- "$lexbuild" "$dir/none.tsv" -o "$dir/x"
expect duplicate 1 'duplicate key: "apple"' -- "$lexbuild" "$dir/dup.tsv" -o "$dir/dup.dic"
[ -e "$dir/dup.dic" ] && { echo "FAIL duplicate: an output was written"; failures=$((failures + 1)); }
expect compile 0 '2 entries' -- "$lexbuild" "$dir/good.tsv" -o "$dir/good.dic"
[ "$(head -c 4 "$dir/good.dic")" = WHXI ] || { echo "FAIL compile: no dictionary"; failures=$((failures + 1)); }
expect ip 0 '2 ranges' -- "$lexbuild" --format ip "$dir/ranges.txt" -o "$dir/ip.dic"

echo "$((11 - failures)) passed, $failures failed"
[ "$failures" -eq 0 ]
