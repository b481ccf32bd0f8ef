# Sourced by the tools' command-line tests: check NAME EXPECTED ACTUAL
# records one comparison; checks_done prints the tally and fails when any
# check did.
failures=0 checks=0
check() {
  checks=$((checks + 1))
  if [ "$2" != "$3" ]; then
    echo "FAIL $1: expected [$2], got [$3]"
    failures=$((failures + 1))
  fi
}
checks_done() {
  echo "$((checks - failures)) passed, $failures failed"
  [ "$failures" -eq 0 ]
}
