#!/usr/bin/env bash
# lexquery as users run it: where it finds the library, looking words up,
# options, JSON, batch and interactive input.
# Usage: cli_test.sh LEXQUERY LEXBUILD LIBRARY
set -u
lexquery=$(realpath "$1") lexbuild=$(realpath "$2") library=$(realpath "$3")
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
source "$(dirname "$0")/../../common/tests/cli_checks.sh"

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

# Rows: name, expected exit status, expected standard output (\n for line
# breaks, compared after printf), expected piece of standard error (or -),
# and the command after "lexquery" (words.dic is the dictionary below).
printf 'apple\t1\ta fruit\nApple\t2\ta company\nbanana\t0\tlong fruit\nhacker news\t0\ta site\n' > "$dir/w.tsv"
"$lexbuild" "$dir/w.tsv" -o "$dir/w.dic" > /dev/null
printf '0.0.0.0\tnowhere\n10.0.0.0\tprivate net\n192.168.0.0\tlan\n' > "$dir/r.txt"
"$lexbuild" "$dir/r.txt" --format ip -o "$dir/r.dic" > /dev/null
cd "$dir"
while IFS='|' read -r name status expected_out expected_err command; do
  actual_out=$(eval "\"$lexquery\" $command" 2>"$dir/stderr")
  actual_status=$?
  check "$name-status" "$status" "$actual_status"
  check "$name-output" "$(printf "$expected_out")" "$actual_out"
  if [ "$expected_err" != - ]; then
    check "$name-message" yes "$(grep -qF -- "$expected_err" "$dir/stderr" && echo yes || cat "$dir/stderr")"
  fi
done <<'ROWS'
word-prints-entry|0|apple  [entry 1, tag 1]\na fruit|-|w.dic apple
words-join|0|hacker news  [entry 3, tag 0]\na site|-|w.dic hacker news
case-only-says-so|0|banana  [entry 2, tag 0]\nlong fruit|"BANANA" found as "banana", which differs in case only|w.dic BANANA
miss-suggests|1||no entry for "banan"; similar: banana|w.dic banan
miss-json|1|{"query":"banan","found":false,"suggestions":["banana"]}|-|--json w.dic banan
options-anywhere|0|{"query":"apple","index":1,"match":"exact","key":"apple"}|-|w.dic find apple --json
negative-number-is-no-option|0|0\tApple|-|w.dic neighbours 1 -1 1
double-dash-ends-options|1||no entry for "--json"|w.dic -- --json
unknown-option|2||unknown option --jsn|--jsn w.dic apple
version|0|lexquery 1.0.0|-|--version
bad-utf8-json-stays-json|1|{"query":"\xef\xbf\xbd","found":false,"suggestions":[]}|-|--json w.dic $'\xff'
error-as-json|1|{"error":"missing.dic is not a dictionary that can be opened"}|-|--json missing.dic apple
ip-find-dotted-start|0|1\t10.0.0.0\t<单词><![CDATA[10.1.2.3]]></单词><单词原型><![CDATA[10.1.2.3]]></单词原型>private net|-|r.dic find 10.1.2.3
ip-key-dotted|0|192.168.0.0|-|r.dic key 2
ip-find-json|0|{"query":"10.1.2.3","index":1,"start":"10.0.0.0","text":"<单词><![CDATA[10.1.2.3]]></单词><单词原型><![CDATA[10.1.2.3]]></单词原型>private net"}|-|--json r.dic find 10.1.2.3
batch-quoted|0|3\thacker news|-|w.dic <<< 'wildcard "hacker *"'
batch-open-quote|1||a quote is not closed|w.dic <<< 'find "hacker'
ROWS
# On a terminal: a prompt, help and quit.
check interactive-prompt yes "$(printf 'help\nfind apple\nquit\n' | script -qec "\"$lexquery\" w.dic" /dev/null |
  tr -d '\r' | grep -c -e '^lexquery> info | find WORD' -e '^lexquery> 1.exact.apple$' | grep -qx 2 && echo yes)"

checks_done
