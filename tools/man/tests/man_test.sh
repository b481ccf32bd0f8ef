#!/usr/bin/env bash
# The tools' and lexd's manual pages as man shows them: each renders without warnings,
# has its sections, and carries what the tool itself says today: its
# version and every option of its --help.
# Usage: man_test.sh PAGES_DIR BIN_DIR
set -u
pages=$1 bin=$2
source "$(dirname "$0")/../../common/tests/cli_checks.sh"

for page in "$pages"/*.[18]; do
  tool=$(basename "${page%.*}")
  check "$tool-page-exists" yes "$([ -s "$page" ] && echo yes)"
  rendered=$(MANWIDTH=100 man -l "$page" 2>/dev/null | col -b)
  check "$tool-renders-cleanly" "" "$(MANWIDTH=100 man --warnings -l "$page" 2>&1 >/dev/null)"
  for section in NAME SYNOPSIS DESCRIPTION EXAMPLES "SEE ALSO"; do
    check "$tool-has-$section" yes "$(grep -qx "$section" <<<"$rendered" && echo yes)"
  done
  check "$tool-names-itself" yes "$(grep -qE "^ +$tool - " <<<"$rendered" && echo yes)"
  check "$tool-version" yes "$(grep -qF "$("$bin/$tool" --version)" <<<"$rendered" && echo yes)"
  for option in $("$bin/$tool" --help | grep -oE -- '(^|[ ,[])--[a-z][a-z-]*' | grep -oE -- '--[a-z-]+' | sort -u); do
    check "$tool-page-has-$option" yes "$(grep -qF -- "$option" <<<"$rendered" && echo yes)"
  done
done
check lexquery-environment yes "$(MANWIDTH=100 man -l "$pages/lexquery.1" 2>/dev/null | col -b |
  grep -qx ENVIRONMENT && echo yes)"

checks_done
