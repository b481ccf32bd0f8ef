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

checks_done
