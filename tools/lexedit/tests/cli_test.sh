#!/usr/bin/env bash
# lexedit creates and edits a store; lexquery reads it through the library.
set -u
lexedit=$1 lexquery=$2
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
store=$dir/words.dat
source "$(dirname "$0")/../../common/tests/cli_checks.sh"

"$lexedit" "$store" create
"$lexedit" "$store" add apple "a fruit" 7
printf 'add\tbanana\ta long fruit\nadd\tcherry\tsmall\ndelete cherry\nuser-data settings\n' | "$lexedit" "$store"
"$lexedit" "$store" replace apple "a red fruit" 8
check duplicate 1 "$("$lexedit" "$store" add apple again >/dev/null 2>&1; echo $?)"
check index-file yes "$([ -f "$dir/words.IDX" ] && echo yes)"
check list "$(printf '0\tapple\t8\ta red fruit\n1\tbanana\t0\ta long fruit')" "$("$lexedit" "$store" list)"
check find "$(printf '0\texact\tapple')" "$("$lexquery" "$store" find apple)"
check find-case "$(printf '1\tignoring-case\tbanana')" "$("$lexquery" "$store" find BANANA)"
check deleted 1 "$("$lexedit" "$store" delete cherry >/dev/null 2>&1; echo $?)"

# A store made with a given id carries it, and is the same file every time.
"$lexedit" "$dir/id1.dat" create 0x1234abcd
"$lexedit" "$dir/id2.dat" create 305441741
check store-id "storeId        0x1234ABCD (305441741)" "$("$lexquery" "$dir/id1.dat" info | grep storeId)"
check store-id-same-file yes "$(cmp -s "$dir/id1.IDX" "$dir/id2.IDX" && echo yes)"

# lexquery verify on a store: the store as written passes; a data file cut
# short fails at the record whose data is last; the index alone is refused.
check verify "$store: ok: updatable store, 2 records, 8 bytes of user data, data file of 70 bytes" \
  "$("$lexquery" "$store" verify)"
cp "$store" "$dir/cut.dat"
cp "$dir/words.IDX" "$dir/cut.IDX"
truncate -s -1 "$dir/cut.dat"
check verify-cut-status 1 "$("$lexquery" "$dir/cut.dat" verify >/dev/null 2>&1; echo $?)"
check verify-cut yes "$("$lexquery" "$dir/cut.dat" verify 2>&1 |
  grep -qF 'record 0, "apple": 22 bytes of data at offset' && echo yes)"
# A flush cut short while it rewrote the index left the complete index in
# its journal: the library reads that, and verify checks it and says so.
cp "$store" "$dir/cutflush.dat"
cp "$dir/words.IDX" "$dir/cutflush.IDX-journal"
head -c 600 "$dir/words.IDX" > "$dir/cutflush.IDX"
check verify-journal "$dir/cutflush.dat: ok: updatable store, 2 records, 8 bytes of user data, data file of 70 bytes; \
a flush was interrupted while it rewrote the index: this is the index of its journal, which the next writable open \
puts in place of the index file" "$("$lexquery" "$dir/cutflush.dat" verify)"
check find-through-journal "$(printf '0\texact\tapple')" "$("$lexquery" "$dir/cutflush.dat" find apple)"
check verify-index-file yes "$("$lexquery" "$dir/words.IDX" verify 2>&1 | grep -qF "an index file" && echo yes)"

# Refusals, a row each: name, expected message (a part of it), command.
# None of them may change the store.
before=$("$lexedit" "$store" list)
while IFS='|' read -r name message command; do
  stderr=$(eval "$command" 2>&1 >/dev/null)
  status=$?
  check "$name-status" 1 "$status"
  check "$name-message" yes "$(case "$stderr" in *"$message"*) echo yes ;; *) echo "no: $stderr" ;; esac)"
done <<'ROWS'
missing-store|no such store|"$lexedit" "$dir/mistyped.dat" add pear "a fruit"
create-existing|exists already|"$lexedit" "$store" create
create-bad-id|the store id must be a number|"$lexedit" "$dir/mistyped.dat" create 12x
empty-key|a key cannot be empty|"$lexedit" "$store" add "" text
tag-not-a-number|the tag must be a number|"$lexedit" "$store" add pear text seven
tag-negative|the tag must be a number|"$lexedit" "$store" add pear text -1
tag-too-large|the tag must be a number|"$lexedit" "$store" add pear text 4294967296
open-quote|line 1: a quote is not closed|printf 'add "pear text\n' | "$lexedit" "$store"
text-after-quote|line 1: text after a closing quote|printf 'add "pe"ar text\n' | "$lexedit" "$store"
wildcard-on-a-store|wildcard: an updatable store does not answer this search|"$lexedit" "$store" wildcard "a*"
similar-on-a-store|similar: an updatable store does not answer this search|"$lexedit" "$store" similar aple
nul-byte|line 1: a NUL byte at column 6|printf 'add\tk\0junk\tTEXT\n' | "$lexedit" "$store"
invalid-utf8-lead|line 1: not valid UTF-8|printf 'add a\xffb text\n' | "$lexedit" "$store"
invalid-utf8-continuation|line 1: not valid UTF-8|printf 'add a\x80b text\n' | "$lexedit" "$store"
invalid-utf8-surrogate|line 1: not valid UTF-8|printf 'add a\xed\xa0\x80b text\n' | "$lexedit" "$store"
invalid-utf8-argument|not valid UTF-8|"$lexedit" "$store" add "$(printf 'a\xffb')" text
unknown-escape|line 1: unknown escape \q|printf 'add k a\\qb\n' | "$lexedit" "$store"
backslash-at-end|line 1: backslash at the end|printf 'add k ab\\\n' | "$lexedit" "$store"
engine-error-line|line 2: apple: the key exists already|printf 'list\nadd apple again\n' | "$lexedit" "$store"
unknown-command-line|line 3: unknown command or bad arguments: frobnicate|printf '\n\nfrobnicate\n' | "$lexedit" "$store"
ROWS
check refusals-change-nothing "$before" "$("$lexedit" "$store" list)"
check version "lexedit 1.0.0" "$("$lexedit" --version)"
check mistyped-not-created no "$([ -e "$dir/mistyped.dat" ] && echo yes || echo no)"

# Quoted fields in batch input; tags in hexadecimal and at their limit.
printf 'add "red apple" "a big fruit" 0x10\nadd "" x\nadd\t"tab key"\t"a \\"quoted\\" text"\t4294967295\n' |
  "$lexedit" "$store" 2>/dev/null
check quoted-batch-status 1 "$?"  # the empty key is refused, the rest goes in
check quoted-batch "$(printf '2\tred apple\t16\ta big fruit\n3\ttab key\t4294967295\ta "quoted" text')" \
  "$("$lexedit" "$store" list | grep -E 'red apple|tab key')"

# Two batches at once on one store: the second waits for the first, and
# both end up in the store.
batch() {  # batch PREFIX
  for i in $(seq 1 2000); do printf 'add\t%s%04d\ttext %s\n' "$1" "$i" "$i"; done
}
both=$dir/both.dat
"$lexedit" "$both" create
"$lexedit" "$both" add seed seed
batch one > "$dir/one.txt"
batch two > "$dir/two.txt"
"$lexedit" "$both" < "$dir/one.txt" 2>/dev/null & first=$!
"$lexedit" "$both" < "$dir/two.txt" 2>/dev/null & second=$!
wait $first; first_status=$?
wait $second; second_status=$?
check batches-succeed "0 0" "$first_status $second_status"
check batches-kept 4001 "$("$lexedit" "$both" list | wc -l | tr -d ' ')"

# A refused line does nothing, and the lines around it are run: the NUL
# neither cuts the first line nor glues the second one onto it.
printf 'add\tk\0junk\tTEXT\ndelete\tbanana\nadd\ta\xffb\tx\nadd\ta\x80b\ty\n' | "$lexedit" "$store" 2>/dev/null
check refused-lines-status 1 "$?"
check refused-lines-rest-runs "" "$("$lexedit" "$store" list | grep -E 'banana|kdelete|^[0-9]+\ta')"

# Escapes in batch fields, as in lexbuild's TSV; replace without a tag
# keeps the entry's tag.
edits=$dir/edits.dat
"$lexedit" "$edits" create
printf 'add\tnl\tone\\ntwo\\tthree\\\\four\t5\nadd "tab\\tkey" "x"\nreplace nl again\n' | "$lexedit" "$edits"
check escapes-status 0 "$?"
check escapes "$(printf '0\tnl\t5\tagain\n1\ttab\tkey\t0\tx')" "$("$lexedit" "$edits" list)"
printf 'replace\tnl\tline 1\\nline 2\n' | "$lexedit" "$edits"
check escaped-line-break "$(printf 'nl  [entry 0, tag 5]\nline 1\nline 2')" "$("$lexquery" "$edits" nl)"

# Commands that only read open the store for reading: they work on a store
# whose files cannot be written.
readonly_store=$dir/readonly.dat
"$lexedit" "$readonly_store" create
"$lexedit" "$readonly_store" add fixed "cannot change"
chmod a-w "$readonly_store" "$dir/readonly.IDX"
immutable=no
if [ -w "$readonly_store" ] && chattr +i "$readonly_store" "$dir/readonly.IDX" 2>/dev/null; then immutable=yes; fi
if [ -w "$readonly_store" ] && [ $immutable = no ]; then
  echo "note: the files stay writable here (root without chattr): read-only listing not checked"
else
  check read-only-list "$(printf '0\tfixed\t0\tcannot change')" "$("$lexedit" "$readonly_store" list)"
  check read-only-add-refused 1 "$("$lexedit" "$readonly_store" add other text >/dev/null 2>&1; echo $?)"
fi
[ $immutable = yes ] && chattr -i "$readonly_store" "$dir/readonly.IDX"

# On a terminal: a prompt, help and quit, as lexquery has.
session=$(printf 'help\nadd typed "on a terminal"\nquit\nadd after quit\n' |
  script -qec "\"$lexedit\" \"$edits\"" /dev/null | tr -d '\r')
check terminal-prompt yes "$(grep -q '^lexedit> ' <<<"$session" && sed 's/lexedit> //g' <<<"$session" |
  grep -c -e '^add KEY TEXT \[TAG\] | replace' | grep -qx 1 && echo yes)"
check terminal-edits "typed" "$("$lexedit" "$edits" list | cut -f2 | grep -E '^(typed|after)$')"

# Ctrl-C in a batch: the reading stops, the edits made so far are written,
# one line says so, and the status is 130.
interrupted=$dir/interrupted.dat
"$lexedit" "$interrupted" create
mkfifo "$dir/input"
"$lexedit" "$interrupted" < "$dir/input" 2> "$dir/interrupt.err" & editor=$!
exec 3> "$dir/input"
printf 'add one 1\nadd two 2\nadd one again\n' >&3
for _ in $(seq 1 100); do grep -q 'line 3' "$dir/interrupt.err" && break; sleep 0.1; done
kill -INT $editor
exec 3>&-  # an editor that went on reading ends here
wait $editor
check interrupt-status 130 "$?"
check interrupt-message "lexedit: interrupted: wrote the 2 edits made since the index was last written" \
  "$(grep interrupted "$dir/interrupt.err")"
check interrupt-kept "$(printf '0\tone\t0\t1\n1\ttwo\t0\t2')" "$("$lexedit" "$interrupted" list)"

checks_done
