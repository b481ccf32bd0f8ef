#!/usr/bin/env bash
# lexd against dictd on the same data in the same run, on 127.0.0.1 only:
# queries per second and the 99th-percentile latency of DEFINE and of MATCH
# lev at 1, 16 and 128 clients, each cell bounded in time, the resident
# memory of each server after its runs, and lexd's ratios to dictd.
# Usage: bench/dict_bench.sh BUILD_BIN_DIR [WORK_DIR] [SECONDS_PER_CELL]
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/dict_servers.sh"
bin=$1
work=${2:-$(mktemp -d)}
seconds=${3:-3}
mkdir -p "$work"
databases=(gcide wn)
trap stop_servers EXIT
start_both_servers "$bin" "$work" "${databases[@]}" || exit 1

words=(apple house water light run table music dog computer garden
       river stone bread green happy quick family window paper doctor)
define=() match=()
for word in "${words[@]}"; do
  define+=("DEFINE gcide $word")
  match+=("MATCH gcide lev $word")
done

declare -A result
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (b > 0) printf "%.2f", a / b; else print "-" }'; }
row() { printf '%-10s %7s | %10s %10s | %9s %9s | %7s %7s\n' "$@"; }
row query clients "lexd qps" "dictd qps" "lexd p99" "dictd p99" "qps x" "p99 /"
for kind in DEFINE lev; do
  if [ "$kind" = DEFINE ]; then commands=("${define[@]}"); else commands=("${match[@]}"); fi
  for clients in 1 16 128; do
    for server in lexd dictd; do
      if [ $server = lexd ]; then port=$lexd_port pid=$lexd_pid; else port=$dictd_port pid=$dictd_pid; fi
      read -r _ qps _ p99 _ rss _ < <(timeout $((seconds * 4 + 30)) "$bin/dict_load" "$port" "$clients" "$seconds" "$pid" "${commands[@]}")
      result[$server.qps]=${qps:-0} result[$server.p99]=${p99:-0} result[$server.rss]=${rss:-0}
    done
    label=$kind
    [ "$kind" = lev ] && label="MATCH lev"
    row "$label" "$clients" "${result[lexd.qps]}" "${result[dictd.qps]}" "${result[lexd.p99]}" "${result[dictd.p99]}" \
      "$(ratio "${result[lexd.qps]}" "${result[dictd.qps]}")" "$(ratio "${result[dictd.p99]}" "${result[lexd.p99]}")"
  done
done
echo "resident memory after the runs: lexd ${result[lexd.rss]} kB, dictd ${result[dictd.rss]} kB (with its children)"
echo "qps x: lexd's queries per second over dictd's; p99 /: dictd's 99th-percentile latency (ms) over lexd's"
