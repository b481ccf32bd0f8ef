#!/usr/bin/env bash
# lexedit creates and edits a store; lexquery reads it through the library.
set -u
lexedit=$1 lexquery=$2
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
store=$dir/words.dat
failures=0 checks=0
check() {  # check NAME EXPECTED ACTUAL
  checks=$((checks + 1))
  if [ "$2" != "$3" ]; then
    echo "FAIL $1: expected [$2], got [$3]"
    failures=$((failures + 1))
  fi
}

"$lexedit" "$store" add apple "a fruit" 7
printf 'add\tbanana\ta long fruit\nadd\tcherry\tsmall\ndelete cherry\nuser-data settings\n' | "$lexedit" "$store"
"$lexedit" "$store" replace apple "a red fruit" 8
check duplicate 1 "$("$lexedit" "$store" add apple again >/dev/null 2>&1; echo $?)"
check index-file yes "$([ -f "$dir/words.IDX" ] && echo yes)"
check list "$(printf '0\tapple\t8\ta red fruit\n1\tbanana\t0\ta long fruit')" "$("$lexedit" "$store" list)"
check find "$(printf '0\texact\tapple')" "$("$lexquery" "$store" find apple)"
check find-case "$(printf '1\tignoring-case\tbanana')" "$("$lexquery" "$store" find BANANA)"
check deleted 1 "$("$lexedit" "$store" delete cherry >/dev/null 2>&1; echo $?)"

# Two batches at once on one store: the second waits for the first, and
# both end up in the store.
batch() {  # batch PREFIX
  for i in $(seq 1 2000); do printf 'add\t%s%04d\ttext %s\n' "$1" "$i" "$i"; done
}
both=$dir/both.dat
"$lexedit" "$both" add seed seed
batch one > "$dir/one.txt"
batch two > "$dir/two.txt"
"$lexedit" "$both" < "$dir/one.txt" 2>/dev/null & first=$!
"$lexedit" "$both" < "$dir/two.txt" 2>/dev/null & second=$!
wait $first; first_status=$?
wait $second; second_status=$?
check batches-succeed "0 0" "$first_status $second_status"
check batches-kept 4001 "$("$lexedit" "$both" list | wc -l | tr -d ' ')"

echo "$((checks - failures)) passed, $failures failed"
[ "$failures" -eq 0 ]
