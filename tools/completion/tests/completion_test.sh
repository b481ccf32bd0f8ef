#!/usr/bin/env bash
# The bash completion of the tools, called as bash calls it: COMP_WORDS and
# COMP_CWORD set, the tool's completion function run, COMPREPLY compared.
# Usage: completion_test.sh COMPLETION_FILE BIN_DIR
set -u
completion=$(realpath "$1") bin=$(realpath "$2")
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
source "$(dirname "$0")/../../common/tests/cli_checks.sh"
source "$completion"

# Files to complete among; the tests run in that folder.
cd "$dir"
mkdir books
touch words.tsv words.dic ranges.txt data.dat

# complete_line LINE: the completions of LINE's last word (LINE ending in a
# space completes a new, empty word), sorted, space-separated.
complete_line() {
  local line=$1
  read -r -a COMP_WORDS <<<"$line"
  [[ $line == *' ' ]] && COMP_WORDS+=("")
  COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
  COMP_LINE=$line COMP_POINT=${#line}
  COMPREPLY=()
  local function
  function=$(complete -p "${COMP_WORDS[0]}" | sed -E 's/.*-F ([^ ]+).*/\1/')
  "$function" "${COMP_WORDS[0]}" "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]:-}"
  printf '%s\n' "${COMPREPLY[@]}" | sed '/^$/d' | sort | tr '\n' ' ' | sed 's/ $//'
}

# Rows: name|command line up to the cursor|expected completions.
while IFS='|' read -r name line expected; do
  check "$name" "$expected" "$(complete_line "$line")"
done <<'ROWS'
lexbuild-format-values|lexbuild --format |dictd ip stardict tsv
lexbuild-codec-values|lexbuild --codec |0 1
lexbuild-duplicates-values|lexbuild words.tsv --duplicates |error first merge
lexbuild-duplicates-prefix|lexbuild --duplicates f|first
lexbuild-options-by-prefix|lexbuild --b|--block-size --bucket-size
lexbuild-input-file|lexbuild w|words.dic words.tsv
lexbuild-output-file|lexbuild words.tsv -o r|ranges.txt
lexbuild-number-takes-no-file|lexbuild --block-size |
lexbuild-after-dashes-only-files|lexbuild -o out.dic -- -|
lexbuild-after-dashes-files|lexbuild -- r|ranges.txt
lexpack-after-dashes-files|lexpack -o p.dir --date 1 -- w|words.dic words.tsv
lexedit-store-file|lexedit d|data.dat
lexedit-commands|lexedit data.dat |add create delete flush list replace similar user-data wildcard
lexedit-command-prefix|lexedit data.dat re|replace
lexedit-options|lexedit --v|--version
lexedit-nothing-after-command|lexedit data.dat add |
lexpack-archive-file|lexpack -o b|books
lexpack-date-takes-text|lexpack -o p.dir --date |
lexpack-entry-options|lexpack -o p.dir --d|--date --display
lexquery-file|lexquery w|words.dic words.tsv
lexquery-file-after-option|lexquery --json w|words.dic words.tsv
lexquery-commands-or-more-dictionaries|lexquery words.dic |books data.dat entry find info key neighbours ranges.txt similar verify wildcard words.dic words.tsv
lexquery-commands-after-option|lexquery --json words.dic v|verify
lexquery-options-anywhere|lexquery words.dic --j|--json
lexquery-no-more-after-command|lexquery words.dic find |
lexquery-negative-number-no-option|lexquery words.dic neighbours 3 -1|
lexquery-double-dash-ends-options|lexquery -- --j|
ROWS

# Every option a tool's --help names is offered by its completion.
for tool in lexbuild lexedit lexpack lexquery; do
  offered=" $(complete_line "$tool --") "
  for option in $("$bin/$tool" --help | grep -oE -- '(^|[ ,[])--[a-z][a-z-]*' | grep -oE -- '--[a-z-]+' | sort -u); do
    check "$tool-offers-$option" yes "$([[ $offered == *" $option "* ]] && echo yes || echo "no: $offered")"
  done
done

checks_done
