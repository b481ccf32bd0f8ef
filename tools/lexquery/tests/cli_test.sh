#!/usr/bin/env bash
# lexquery as users run it: where it finds the library, looking words up,
# options, JSON, batch and interactive input.
# Usage: cli_test.sh LEXQUERY LEXBUILD LIBRARY [LIBDIR]
# LIBRARY is the file lexquery loads, by the name it loads it by; LIBDIR the
# library folder relative to the programs' folder in an installed tree
# (../lib).
set -u
lexquery=$(realpath "$1") lexbuild=$(realpath "$2") library=$(realpath -s "$3") libdir=${4:-../lib}
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
source "$(dirname "$0")/../../common/tests/cli_checks.sh"

printf 'apple\t0\ta fruit\n' > "$dir/words.tsv"
"$lexbuild" "$dir/words.tsv" -o "$dir/words.dic" > /dev/null

# A copy of lexquery alone in a folder, one with a broken library beside
# it, and one in the layout of an installed tree.
mkdir -p "$dir/alone" "$dir/broken" "$dir/search" "$dir/prefix/bin" "$dir/prefix/bin/$libdir"
cp "$lexquery" "$dir/alone/"
cp "$lexquery" "$dir/broken/"
printf 'not a library' > "$dir/broken/$(basename "$library")"
cp "$library" "$dir/search/"
cp "$lexquery" "$dir/prefix/bin/"
cp "$library" "$dir/prefix/bin/$libdir/"

# Rows: name, expected output (or "fails"), environment, program.
while IFS='|' read -r name expected environment program; do
  actual=$(env $environment "$program" "$dir/words.dic" find apple 2>/dev/null) || actual=fails
  check "$name" "$expected" "$actual"
done <<ROWS
beside-itself|$(printf '0\texact\tapple')||$lexquery
alone-finds-nothing|fails|LD_LIBRARY_PATH=|$dir/alone/lexquery
alone-through-the-search-path|$(printf '0\texact\tapple')|LD_LIBRARY_PATH=$dir/search|$dir/alone/lexquery
installed-through-its-run-path|$(printf '0\texact\tapple')|LD_LIBRARY_PATH=|$dir/prefix/bin/lexquery
named-by-the-variable|$(printf '0\texact\tapple')|LEXSTORE_LIBRARY=$dir/search/$(basename "$library")|$dir/alone/lexquery
the-variable-wins|$(printf '0\texact\tapple')|LEXSTORE_LIBRARY=$dir/search/$(basename "$library")|$dir/broken/lexquery
a-missing-named-file-fails|fails|LEXSTORE_LIBRARY=$dir/none.so|$lexquery
ROWS
# The current folder is no place to look: a library there is not loaded.
check not-from-the-current-folder fails "$(cd "$dir/search" &&
  env LD_LIBRARY_PATH= "$dir/alone/lexquery" "$dir/words.dic" find apple 2>/dev/null || echo fails)"
check error-names-the-file yes "$(env LEXSTORE_LIBRARY="$dir/none.so" "$lexquery" "$dir/words.dic" find apple 2>&1 |
  grep -q "cannot load $dir/none.so" && echo yes)"

# Rows: name, expected exit status, expected standard output (\n for line
# breaks, compared after printf), expected piece of standard error (or -),
# and the command after "lexquery" (words.dic is the dictionary below).
printf 'apple\t1\ta fruit\nApple\t2\ta company\nbanana\t0\tlong fruit\nhacker news\t0\ta site\n' > "$dir/w.tsv"
"$lexbuild" "$dir/w.tsv" -o "$dir/w.dic" > /dev/null
printf 'a\t\nb\tbee\n' > "$dir/e.tsv"
"$lexbuild" "$dir/e.tsv" -o "$dir/e.dic" > /dev/null
printf '0.0.0.0\tnowhere\n10.0.0.0\tprivate net\n192.168.0.0\tlan\n' > "$dir/r.txt"
"$lexbuild" "$dir/r.txt" --format ip -o "$dir/r.dic" > /dev/null
# Lookups for people: keys in lower case with accents (as in a German
# dictionary), keys with punctuation and command words (as in an English
# one), a dictionary with a title, and more keys than a list shows.
printf '\xc3\xbcber\t0\tover\n\xc3\xb6l\t0\toil\naber\t0\tbut\n' > "$dir/de.tsv"
printf 'lexstore-description 1\ntitle: German-English\nurl: local\ndescription: line one\\nline two\n' > "$dir/de.about"
"$lexbuild" "$dir/de.tsv" --user-data "$dir/de.about" -o "$dir/de.dic" > /dev/null
printf "Caf'e\t0\tcoffee house\nClock\t0\ttimepiece\nkey\t0\tlock opener\ninfo\t0\tnews\nhacker\t0\tcoder\n" > "$dir/en.tsv"
printf "Resume\t0\ttake up again\nR'esum'e\t0\ta summary\n" >> "$dir/en.tsv"
"$lexbuild" "$dir/en.tsv" -o "$dir/en.dic" > /dev/null
for i in 01 02 03 04 05 06 07 08 09 10 11 12; do printf 'word%s\t0\tw\n' "$i"; done > "$dir/many.tsv"
"$lexbuild" "$dir/many.tsv" -o "$dir/many.dic" > /dev/null
mkdir "$dir/dics"
cp "$dir/de.dic" "$dir/en.dic" "$dir/dics/"
printf 'not a dictionary' > "$dir/dics/readme.txt"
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
empty-entry|0|a  [entry 0, tag 0]|-|e.dic a
empty-entry-by-number|0|a  [entry 0, tag 0]|-|e.dic entry 0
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
error-as-json|1|{"error":"missing.dic: no such file"}|-|--json missing.dic apple
ip-find-dotted-start|0|1\t10.0.0.0\t<单词><![CDATA[10.1.2.3]]></单词><单词原型><![CDATA[10.1.2.3]]></单词原型>private net|-|r.dic find 10.1.2.3
ip-key-dotted|0|192.168.0.0|-|r.dic key 2
ip-find-json|0|{"query":"10.1.2.3","index":1,"start":"10.0.0.0","text":"<单词><![CDATA[10.1.2.3]]></单词><单词原型><![CDATA[10.1.2.3]]></单词原型>private net"}|-|--json r.dic find 10.1.2.3
batch-quoted|0|3\thacker news|-|w.dic <<< 'wildcard "hacker *"'
fold-case-beyond-a-to-z|0|über  [entry 2, tag 0]\nover|"Über" found as "über", which differs in case only|de.dic Über
fold-case-o-umlaut|0|öl  [entry 1, tag 0]\noil|found as "öl"|de.dic Öl
fold-case-json|0|{"index":2,"key":"über","tag":0,"text":"over","match":"ignoring-case"}|-|--json de.dic ÜBER
fold-punctuation|0|Caf'e  [entry 0, tag 0]\ncoffee house|"cafe" found as "Caf'e", which differs in case, accents or punctuation only|en.dic cafe
fold-accents|0|Caf'e  [entry 0, tag 0]\ncoffee house|-|en.dic café
loose-beside-case|0|Resume  [entry 6, tag 0]\ntake up again\nR'esum'e  [entry 5, tag 0]\na summary|"resume" found as "R'esum'e", which differs in case, accents or punctuation only|en.dic resume
exact-stops-there|0|Resume  [entry 6, tag 0]\ntake up again|-|en.dic Resume
suggests-past-punctuation|1||no entry for "o'clock"; similar: Clock|en.dic "o'clock"
suggests-nearest-first|1||similar: hacker|en.dic hackre
command-word-after-dashes|0|key  [entry 4, tag 0]\nlock opener|-|en.dic -- key
info-after-dashes|0|info  [entry 3, tag 0]\nnews|-|en.dic -- info
bare-command-word-is-a-headword|0|key  [entry 4, tag 0]\nlock opener|-|en.dic key
several-dictionaries|0|From German-English:\nFrom en.dic:\nClock  [entry 1, tag 0]\ntimepiece|no entry for "clock"|de.dic en.dic clock
several-json|0|{"dictionary":"German-English","file":"de.dic"}\n{"query":"hacker","found":false,"suggestions":[]}\n{"dictionary":"en.dic","file":"en.dic"}\n{"index":2,"key":"hacker","tag":0,"text":"coder","match":"exact"}|-|--json de.dic en.dic hacker
folder-of-dictionaries|0|From German-English:\nöl  [entry 1, tag 0]\noil\nFrom en.dic:|-|dics Öl
missed-everywhere|1|From German-English:\nFrom en.dic:|no entry for "zzz"|de.dic en.dic zzz
ten-and-more|0|0\tword01\n1\tword02\n2\tword03\n3\tword04\n4\tword05\n5\tword06\n6\tword07\n7\tword08\n8\tword09\n9\tword10|… and 2 more (--all lists them)|many.dic wildcard 'word*'
limit|0|0\tword01\n1\tword02|… and 10 more|--limit 2 many.dic wildcard 'WORD*'
all|0|0\tword01\n1\tword02\n2\tword03\n3\tword04\n4\tword05\n5\tword06\n6\tword07\n7\tword08\n8\tword09\n9\tword10\n10\tword11\n11\tword12|-|--all many.dic wildcard '*'
limit-similar|0|0\tword01|… and 9 more|many.dic similar word00 --limit 1
limit-json|0|{"index":0,"key":"word01"}\n{"more":11}|-|--json --limit=1 many.dic wildcard 'w*'
limit-suggestions|1||no entry for "word1"; similar: word01, word10, word11|--limit 3 many.dic word1
limit-suggestions-more|1||… and 1 more|--limit 3 many.dic word1
limit-not-a-number|2||--limit: not a number: x|many.dic --limit x wildcard '*'
paged-stays-paged|0|10\tword11\n11\tword12|-|many.dic wildcard 'word*' 9 1 5
wildcard-folds-case|0|2\tüber|"Über*" matched as "über*", which differs in case only|de.dic wildcard 'Über*'
wildcard-none-says-so|1||no keys match "zz*"|de.dic wildcard 'zz*'
similar-none-says-so|1||no keys similar to "qqqq"|de.dic similar qqqq
missing-file|1||missing.dic: no such file|missing.dic apple
missing-second-file-is-a-word|1||no entry for "missing.dic apple"|de.dic missing.dic apple
batch-open-quote|1||a quote is not closed|w.dic <<< 'find "hacker'
ROWS
# info shows the dictionary's own title, address and description.
check info-title "German-English" "$("$lexquery" de.dic info | sed -n 's/^title *//p')"
check info-description-lines "$(printf 'description    line one\n               line two')" \
  "$("$lexquery" de.dic info | grep -A1 '^description')"
check info-json-title '"title":"German-English"' "$("$lexquery" --json de.dic info | grep -o '"title":"[^"]*"')"

# verify: whole files checked without the library. Damaged copies are made
# by patching bytes at places read from the header.
u32() { od -An -tu4 -j "$2" -N4 "$1" | tr -d ' '; }   # u32 FILE OFFSET
put_u32() {  # put_u32 FILE OFFSET VALUE
  printf "$(printf '\\x%02x\\x%02x\\x%02x\\x%02x' $(($3 & 255)) $(($3 >> 8 & 255)) $(($3 >> 16 & 255)) $(($3 >> 24 & 255)))" |
    dd of="$1" bs=1 seek="$2" conv=notrunc status=none
}
image_base() { echo $(($(u32 "$1" $((0x48))) + $(u32 "$1" $((0x50))))); }  # where the block-size table starts
printf 'apple\t0\tone\nberry\t0\ttwo\ngrape\t0\tthree\n' > "$dir/v.tsv"
"$lexbuild" "$dir/v.tsv" -o "$dir/v.dic" > /dev/null
"$lexbuild" "$dir/v.tsv" --codec 0 -o "$dir/v0.dic" > /dev/null
base=$(image_base "$dir/v.dic")
cp "$dir/v.dic" "$dir/flipped.dic"
flip_at=$((base + 4 + 6))  # a byte inside block 0, the only block
put_u32 "$dir/flipped.dic" "$flip_at" $(($(u32 "$dir/flipped.dic" "$flip_at") ^ 0x10))
cp "$dir/v.dic" "$dir/past-end.dic"
put_u32 "$dir/past-end.dic" "$base" $(($(u32 "$dir/past-end.dic" "$base") + 1))
# Stored blocks: the key area's logical address plus the one-entry block table
# is its file offset; records are 16 bytes (5 units, terminator, entry number).
keys=$(($(u32 "$dir/v0.dic" $((0x64))) + 4))
cp "$dir/v0.dic" "$dir/swapped.dic"
{ dd if="$dir/v0.dic" bs=1 skip=$((keys + 16)) count=10 status=none
  dd if="$dir/v0.dic" bs=1 skip="$keys" count=10 status=none; } > "$dir/two-keys"
dd if="$dir/two-keys" of="$dir/swapped.dic" bs=1 seek="$keys" count=10 conv=notrunc status=none
dd if="$dir/two-keys" of="$dir/swapped.dic" bs=1 skip=10 seek=$((keys + 16)) count=10 conv=notrunc status=none
printf 'not a dictionary' > "$dir/text.txt"

# Rows: name, expected status, expected piece of standard output and
# standard error together, the command after "lexquery".
while IFS='|' read -r name status expected command; do
  actual=$(eval "LEXSTORE_LIBRARY=$dir/none.so \"$lexquery\" $command" 2>&1)
  actual_status=$?
  check "verify-$name-status" "$status" "$actual_status"
  check "verify-$name" yes "$(grep -qF -- "$expected" <<<"$actual" && echo yes || echo "no: $actual")"
done <<ROWS
good|0|v.dic: ok: compiled dictionary, 3 entries, 1 zlib blocks|v.dic verify
good-stored|0|v0.dic: ok: compiled dictionary, 3 entries, 1 stored blocks|v0.dic verify
good-ip|0|r.dic: ok: IP-address dictionary, 3 entries|r.dic verify
flipped-byte|1|lexquery: flipped.dic: block 0 at file offset $((base + 4)): |flipped.dic verify
block-past-the-end|1|lexquery: past-end.dic: block 0: |past-end.dic verify
keys-swapped|1|swapped.dic: key record 1 at key-area offset 16: "apple" sorts before the key before it, "berry"|swapped.dic verify
json|1|{"file":"flipped.dic","ok":false,"problem":"block 0 at file offset|--json flipped.dic verify
missing|1|lexquery: missing.dic: file: cannot be read|missing.dic verify
not-a-dictionary|1|text.txt: file: no WHXI magic, and no store index|text.txt verify
ROWS

# A lookup that meets a damaged block names the block that verify names,
# rather than reporting a miss or a missing entry: here the last block,
# which holds the last entries' texts, while their keys stay readable.
for i in $(seq 1 400); do printf 'word%03d\tsome text for word %d\n' "$i" "$i"; done > "$dir/big.tsv"
"$lexbuild" "$dir/big.tsv" --block-size 512 -o "$dir/damaged.dic" > /dev/null
size=$(stat -c %s "$dir/damaged.dic")
put_u32 "$dir/damaged.dic" $((size - 20)) 4294967295
place=$("$lexquery" damaged.dic verify 2>&1 | sed -n 's/^lexquery: damaged.dic: block \([0-9]*\) at file offset \([0-9]*\):.*/block \1 at offset \2/p')
check damaged-block-verified yes "$([ -n "$place" ] && echo yes)"
for word in word400 WORD400 word-400; do
  check "damaged-block-$word" "lexquery: damaged.dic: damaged ($place; lexquery damaged.dic verify shows more)" \
    "$("$lexquery" damaged.dic "$word" 2>&1 | tail -1)"
done
check damaged-block-elsewhere-reads 'word001  [entry 0, tag 0]' "$("$lexquery" damaged.dic word001 | head -1)"

# On a terminal: a prompt, help and quit. The terminal echoes the typed
# lines whenever they reach it, before a prompt or after it, so the answers
# are looked for with the prompts taken out.
session=$(printf 'help\nfind apple\nquit\n' | script -qec "\"$lexquery\" w.dic" /dev/null | tr -d '\r')
check interactive-prompt yes "$(grep -q '^lexquery> ' <<<"$session" && sed 's/lexquery> //g' <<<"$session" |
  grep -c -e '^info | find WORD' -e '^1.exact.apple$' | grep -qx 2 && echo yes)"

checks_done
