#!/usr/bin/env bash
# Several processes share one store: readers that open it while writers
# flush never fail, and a writer never overwrites the flush of another,
# even where the index's 16-bit checksum comes out the same.
set -u
worker=$1
# In memory where the system offers it: flushes are quicker there and so
# meet more of the readers' opens.
dir=$(mktemp -d -p "$([ -d /dev/shm ] && echo /dev/shm || echo "${TMPDIR:-/tmp}")")
trap 'rm -rf "$dir"' EXIT
source "$(dirname "$0")/../../../tools/common/tests/cli_checks.sh"

# The index's checksum field, as the file holds it.
checksum() { od -An -tx1 -j12 -N4 "${1%.dat}.IDX" | tr -d ' \n'; }

# Waits (at most 60 s) for a file to appear.
wait_for() {
  for _ in $(seq 1 600); do [ -e "$1" ] && return 0; sleep 0.1; done
  return 1
}

# Readers open and look up while two writers add one key per open and
# flush, each flush rewriting an index of about a mebibyte.
store=$dir/busy.dat
check seed "open 0x00000000 fill 0x00000000 flush 0x00000000" \
  "$("$worker" "$store" session fill 2000 seed flush | tr '\n' ' ' | sed 's/ $//')"
readers=()
for r in 1 2 3; do
  timeout 300 "$worker" "$store" read "$dir/stop" seed01234 > "$dir/reader$r.out" & readers+=($!)
done
timeout 300 "$worker" "$store" write 100 one > "$dir/one.out" & first=$!
timeout 300 "$worker" "$store" write 100 two > "$dir/two.out" & second=$!
wait $first; first_status=$?
wait $second; second_status=$?
touch "$dir/stop"
for r in 1 2 3; do
  wait "${readers[$((r - 1))]}"
  check "reader$r-status" 0 "$?"
  check "reader$r-no-failed-open" yes "$(grep -q ', 0 failed$' "$dir/reader$r.out" && echo yes || cat "$dir/reader$r.out")"
done
check writers-status "0 0" "$first_status $second_status"
check writers-kept "2200 entries" "$("$worker" "$store" session count | grep entries)"

# Two writers have an empty store open. The first adds x with a tag that
# leaves the index's checksum as it was, found by search, and flushes; the
# second, which loaded the store before that flush, must not overwrite it.
store=$dir/r.dat
"$worker" "$store" session > /dev/null
before=$(checksum "$store")
tag=$("$worker" "$store" collide x "text of x")
check found-a-colliding-tag yes "$([ -n "$tag" ] && echo yes)"
timeout 120 "$worker" "$store" session signal "$dir/loaded" wait "$dir/go" add y 1 "text of y" flush > "$dir/b.out" &
second=$!
wait_for "$dir/loaded"
check first-flush "flush 0x00000000" "$("$worker" "$store" session add x "$tag" "text of x" flush | grep flush)"
check checksums-collide "$before" "$(checksum "$store")"
touch "$dir/go"
wait $second
check second-flush-conflicts "flush 0x800A000B" "$(grep flush "$dir/b.out")"
check first-edit-kept "find 0x00000000" "$("$worker" "$store" session find x | grep find)"

checks_done
