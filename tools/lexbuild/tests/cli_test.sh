#!/usr/bin/env bash
# The command line of lexbuild, a row per behaviour: usage, refusals, errors
# in the input, inputs of the wrong kind and successful runs; then IP lists
# looked up through lexquery.
# Usage: cli_test.sh LEXBUILD LEXQUERY
set -u
lexbuild=$1 lexquery=$2
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
source "$(dirname "$0")/../../common/tests/cli_checks.sh"

printf 'apple\t1\ta fruit\nApple\t0x10\tthe company\n' > "$dir/good.tsv"
printf 'apple\t1\tx\nbanana\t2\ty\napple\t1\tz\n' > "$dir/dup.tsv"
printf 'apple\t1\tx\napple\t2\ty\n' > "$dir/duptags.tsv"
printf 'one\tx\nno tab\nthree\t1\ty\nfour\t1\tbad \\q escape\n' > "$dir/errors.tsv"
for i in $(seq 1 25); do printf 'w%s\t1\tx\nno tab\n' "$i"; done > "$dir/many.tsv"
printf '# ranges\n10.0.0.0/8\tten\n1.2.3.4\tone\n' > "$dir/ranges.txt"
printf '10.0.0.0/8\tten\n10.1.0.0\tinside\n' > "$dir/overlap.txt"
printf '10.0.0.0\tten\n10.0.0\tshort\n10.0.0.5 text after a space\n' > "$dir/badip.txt"
printf 'not a dictionary, only text' | gzip > "$dir/words.dict.dz"
"$lexbuild" "$dir/good.tsv" -o "$dir/compiled.dic" > /dev/null
# A key of 283 characters (as in freedict-deu-eng), an empty key in each
# kind of source, a dictd database with its metadata entries, and StarDict
# dictionaries (made by stardict-tools when they are installed).
long=$(printf 'x%.0s' $(seq 1 283))
printf 'short\tx\n%s\ty\n' "$long" > "$dir/long.tsv"
printf 'one\tx\n\tno key\n' > "$dir/empty.tsv"
printf 'intro\n00-database-short\n   Test Words\n00-database-url\n   www.example.org/word\n00databaseinfo\n   About the words\nred fruit\n' > "$dir/meta.dict"
printf '00-database-short\tG\tg\n00-database-url\tm\to\n00databaseinfo\tBO\ti\napple\tBw\tK\n\tA\tF\n' > "$dir/meta.index"
head -4 "$dir/meta.index" > "$dir/meta-ok.index"
printf 'settings' > "$dir/user.bin"
tabfile=/usr/lib/stardict-tools/tabfile
if [ -x "$tabfile" ]; then
  printf 'apple\ta fruit\\nred\nbanana\tyellow\n\xC3\xBCber\tover\n' > "$dir/words.txt"
  (cd "$dir" && "$tabfile" words.txt > /dev/null 2>&1)
  cp "$dir/words.ifo" "$dir/cut.ifo"; cp "$dir/words.dict.dz" "$dir/cut.dict.dz"; head -c 20 "$dir/words.idx" > "$dir/cut.idx"
  sed -i 's/idxfilesize=.*/idxfilesize=20/' "$dir/cut.ifo"
  stardict_rows="stardict|0|out.dic: 3 entries|\$dir/words.ifo -o \$dir/out.dic
stardict-named|0|out.dic: 3 entries|--format stardict \$dir/words.ifo -o \$dir/out.dic
stardict-cut-short|1|cut.idx: entry 2 at offset 14: cut short at the end of the file|\$dir/cut.ifo -o \$dir/out.dic"
else
  echo "stardict-tools are not installed: the StarDict rows are left out"
  stardict_rows=
fi

# Rows: name, expected exit status, a piece of the expected output
# (standard output and error together), the arguments. Runs write out.dic;
# a run that fails must leave no file behind.
while IFS='|' read -r name status expected arguments; do
  rm -f "$dir/out.dic"
  output=$(eval "\"$lexbuild\" $arguments" 2>&1)
  actual=$?
  check "$name-status" "$status" "$actual"
  check "$name-output" yes "$(case "$output" in *"$expected"*) echo yes ;; *) echo "no: $output" ;; esac)"
  if [ "$status" -ne 0 ]; then
    check "$name-nothing-written" no "$(ls "$dir" | grep -q '^out\.dic' && echo yes || echo no)"
  fi
done <<ROWS
help|0|Usage: lexbuild|--help
version|0|lexbuild 1.0.0|--version
help-duplicates|0|--duplicates error|-h
help-ip-list|0|a range A.B.C.D-E.F.G.H; or a block A.B.C.D/N. Lines starting with # are|--help
no-output|2|an input and an output|$dir/good.tsv
bad-option|2|unknown option --frobnicate|--frobnicate $dir/good.tsv -o $dir/out.dic
bad-number|2|lexbuild: --max-key-length: not a number: abc|--max-key-length abc $dir/good.tsv -o $dir/out.dic
number-too-large|2|--block-size: out of range (0 to 4294967295): 4294967296|--block-size 4294967296 $dir/good.tsv -o $dir/out.dic
missing-value|2|-o needs a value|$dir/good.tsv -o
flag-with-value|2|--no-checksum takes no value|--no-checksum=yes $dir/good.tsv -o $dir/out.dic
option-equals-value|0|out.dic: 2 entries|--block-size=0x800 --output=$dir/out.dic $dir/good.tsv
dashes-end-options|0|out.dic: 2 entries|-o $dir/out.dic -- $dir/good.tsv
dashes-make-a-file-of-a-dash-name|1|--frob.tsv: cannot open|-o $dir/out.dic -- --frob.tsv
bad-duplicates|2|--duplicates takes error, first or merge, not last|--duplicates last $dir/dup.tsv -o $dir/out.dic
duplicates-on-ip|2|--duplicates does not apply to an IP list|--format ip --duplicates first $dir/ranges.txt -o $dir/out.dic
gap-text-on-words|2|--gap-text applies to an IP list (--format ip) only|--gap-text none $dir/good.tsv -o $dir/out.dic
missing-input|1|none.tsv: cannot open|$dir/none.tsv -o $dir/out.dic
compile|0|out.dic: 2 entries|$dir/good.tsv -o $dir/out.dic
unwritable|1|lexbuild: $dir/no/such/folder.dic: cannot write|$dir/good.tsv -o $dir/no/such/folder.dic
duplicate-is-an-error|1|lexbuild: $dir/dup.tsv:3: duplicate key "apple", first on line 1|$dir/dup.tsv -o $dir/out.dic
duplicate-first|0|out.dic: 2 entries|--duplicates first $dir/dup.tsv -o $dir/out.dic
duplicate-merge|0|out.dic: 2 entries|$dir/dup.tsv --duplicates merge -o $dir/out.dic
merge-needs-one-tag|1|$dir/duptags.tsv:2: key "apple" has tag 2 here but 1 on line 1|--duplicates merge $dir/duptags.tsv -o $dir/out.dic
errors-first|1|lexbuild: $dir/errors.tsv:2: no tab|$dir/errors.tsv -o $dir/out.dic
errors-all|1|lexbuild: $dir/errors.tsv:4: unknown escape \\q|$dir/errors.tsv -o $dir/out.dic
errors-up-to-20|1|many.tsv:40: no tab|$dir/many.tsv -o $dir/out.dic
errors-and-more|1|lexbuild: ... and more (only the first 20 errors are shown)|$dir/many.tsv -o $dir/out.dic
dict-dz-as-words|1|words.dict.dz: this is gzip-compressed (the text of a dictd database?); give the database's .index file, with --format dictd|$dir/words.dict.dz -o $dir/out.dic
dict-dz-as-index|1|words.dict.dz: this is gzip-compressed|--format dictd $dir/words.dict.dz -o $dir/out.dic
compiled-as-input|1|compiled.dic: this is a compiled dictionary already (lexquery reads it)|$dir/compiled.dic -o $dir/out.dic
ip-list-as-words|1|ranges.txt: this looks like an IP list (every line starts with an address); compile it with --format ip|$dir/ranges.txt -o $dir/out.dic
words-as-ip-list|1|good.tsv: no line starts with an IPv4 address; if this is a list of words, compile it with --format tsv|--format ip $dir/good.tsv -o $dir/out.dic
ip|0|out.dic: 3 ranges|--format ip $dir/ranges.txt -o $dir/out.dic
ip-overlap|1|$dir/overlap.txt:2: start 10.1.0.0 lies in the range 10.0.0.0-10.255.255.255 of line 1|--format ip $dir/overlap.txt -o $dir/out.dic
ip-bad-address|1|$dir/badip.txt:2: bad IPv4 address "10.0.0"|--format ip $dir/badip.txt -o $dir/out.dic
ip-line-not-folded|1|$dir/badip.txt:3: address<TAB>text expected|--format ip $dir/badip.txt -o $dir/out.dic
long-key-fits|0|out.dic: 2 entries|$dir/long.tsv -o $dir/out.dic
long-key-past-limit|1|lexbuild: $dir/long.tsv:2: key too long (283 units, at most 255 by --max-key-length)|--max-key-length 255 $dir/long.tsv -o $dir/out.dic
empty-key|1|lexbuild: $dir/empty.tsv:2: empty key|$dir/empty.tsv -o $dir/out.dic
empty-dictd-headword|0|lexbuild: note: $dir/meta.index:5: empty headword, entry left out (no lookup could reach it)|$dir/meta.index -o $dir/out.dic
dictd-metadata|0|out.dic: 1 entries|$dir/meta-ok.index --dict $dir/meta.dict -o $dir/out.dic
dictd-metadata-and-user-data|0|note: the title and description of $dir/meta-ok.index are left out; --user-data gives the user data|$dir/meta-ok.index --dict $dir/meta.dict --user-data $dir/user.bin -o $dir/out.dic
help-stardict|0|stardict  a StarDict dictionary: INPUT is the .ifo file|--help
$stardict_rows
ROWS

# The user data of a compiled dictd database: its title, address and
# description, and none of the metadata entries as a headword.
"$lexbuild" "$dir/meta-ok.index" --dict "$dir/meta.dict" -o "$dir/meta.dic" > /dev/null
described=$(printf 'lexstore-description 1\ntitle: Test Words\nurl: www.example.org/word\ndescription: About the words\n')
check dictd-description "$described" "$(tail -c +117 "$dir/meta.dic" | head -c $((${#described} + 1)))"
check dictd-metadata-not-a-headword "apple" "$("$lexquery" "$dir/meta.dic" key 0 2>&1)"
if [ -x "$tabfile" ]; then
  "$lexbuild" "$dir/words.ifo" -o "$dir/words.dic" > /dev/null
  check stardict-entry "$(printf 'apple  [entry 0, tag 0]\na fruit\nred')" "$("$lexquery" "$dir/words.dic" entry 0 2>&1)"
  check stardict-title "title: words" "$(tail -c +117 "$dir/words.dic" | head -c 36 | tail -n 1)"
fi

# Lookups in a compiled IP list: the address in the gap between two ranges
# finds the gap's own entry, not the range before.
printf '10.0.0.0-10.0.0.255\tfirst\n# the next block\n10.0.2.0/24\tsecond\n' > "$dir/gaps.txt"
"$lexbuild" --format ip --gap-text unlisted "$dir/gaps.txt" -o "$dir/gaps.dic" > /dev/null
entry() { printf '<单词><![CDATA[%s]]></单词><单词原型><![CDATA[%s]]></单词原型>%s' "$1" "$1" "$2"; }
while IFS='|' read -r name address expected; do
  check "$name" "$expected" "$("$lexquery" "$dir/gaps.dic" find "$address" 2>&1)"
done <<ROWS
range-start|10.0.0.0|$(printf '0\t10.0.0.0\t')$(entry 10.0.0.0 first)
range-end|10.0.0.255|$(printf '0\t10.0.0.0\t')$(entry 10.0.0.255 first)
in-the-gap|10.0.1.7|$(printf '1\t10.0.1.0\t')$(entry 10.0.1.7 unlisted)
block|10.0.2.9|$(printf '2\t10.0.2.0\t')$(entry 10.0.2.9 second)
after-the-last|200.0.0.1|$(printf '3\t10.0.3.0\t')$(entry 200.0.0.1 unlisted)
ROWS

checks_done
