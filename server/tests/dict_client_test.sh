#!/usr/bin/env bash
# lexd as Debian's dict client sees it, on a port of 127.0.0.1: every
# strategy, the SHOW commands, the codes 550, 551 and 552 (dict's
# exit codes 39, 40 and 20), a definition with lines starting with '.',
# words outside ASCII, and an updatable store served read-only. The
# description of titled.dic is the title in its user data; that of words.dic
# its title entry, as earlier compiles of dictd's files have.
# Usage: dict_client_test.sh LEXD LEXBUILD LEXEDIT
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../../tools/common/tests/cli_checks.sh"
source "$here/lexd_fixture.sh"
lexd=$1 lexbuild=$2 lexedit=$3
command -v dict > /dev/null || { echo "dict is not installed"; exit 1; }
work=$(mktemp -d)
trap 'stop_lexd; rm -rf "$work"' EXIT

write_fixture_dictionaries "$work" "$lexbuild"
"$lexedit" "$work/notes.dat" create 7 > /dev/null
"$lexedit" "$work/notes.dat" add "na$(printf '\xc3\xaf')ve" "a stored note" > /dev/null
start_lexd "$lexd" "$work/lexd.log" "$work/words.dic" "$work/more.dic" "$work/notes.dat" "$work/titled.dic" || exit 1

ask() { timeout 10 dict -h 127.0.0.1 -p "$port" "$@" 2>&1; }

# Matches of each strategy, as "database:word" pairs in dict's order.
matches() { ask -f -m "$@" | awk -F'\t' 'NF >= 4 { printf "%s%s:%s", sep, $3, $4; sep = " " }'; }
e_acute=$(printf '\xc3\xa9')
while IFS='|' read -r strategy word expected; do
  check "match-$strategy-$word" "$expected" "$(matches -d words -s "$strategy" "$word")"
done <<ROWS
exact|APPLE|words:apple
exact|STRASSE|words:stra$(printf '\xc3\x9f')e
exact|CAF$(printf '\xc3\x89')|words:caf$e_acute
prefix|app|words:apple words:apple pie
suffix|ple|words:apple words:grapple words:pineapple
substring|fé|words:caf$e_acute
re|^gr.*e$|words:grapple
lev|aple|words:apple
lev|cafe|words:caf$e_acute
soundex|Rupert|words:robert
word|pie|words:apple pie
ROWS
check match-every-database "words:apple more:apple" "$(matches -d '*' -s exact apple)"
check match-first-database "more:zebra" "$(matches -d '!' -s exact zebra)"

# DEFINE: the entry's lines come whole, a '.' at the start of a line too.
check define-dot "$(printf '  first line\n  .second line starts with a dot\n  .\n  end')" \
  "$(ask -C -d words dot | sed -n '/^  /p')"
check define-non-ascii "  street" "$(ask -C -d words "STRA$(printf '\xc3\x9f')E" | sed -n '/^  /p')"
check define-store "  a stored note" "$(ask -C -d notes "na$(printf '\xc3\xaf')ve" | sed -n '/^  /p')"
check define-every-database "2 definitions found" "$(ask -C -d '*' apple | head -1)"

# The SHOW commands (dict never sends STATUS: the protocol test asks it).
check show-db "$(printf ' words      Sample words\n more       more\n notes      notes\n titled     Titled words')" \
  "$(ask -D | tail -n +2)"
check show-strat-count 8 "$(ask -S | tail -n +2 | wc -l)"
check show-strat-lev yes "$(ask -S | grep -q '^ lev ' && echo yes)"
check show-info yes "$(ask -i words | grep -q 'Headwords: 9' && echo yes)"
check show-server yes "$(ask -I | grep -q 'lexd .* serving 4 databases' && echo yes)"

# The error codes, through dict's exit codes.
ask -d nosuch apple > /dev/null; check code-550 39 $?
ask -m -s nosuch apple > /dev/null; check code-551 40 $?
ask -d words zzzz > /dev/null; check code-552 20 $?

checks_done
