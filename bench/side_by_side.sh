#!/usr/bin/env bash
# dictd and lexd on the same Debian dictionaries (dictd on its own files,
# lexd on lexbuild's compiles of them): for a table of words, the headwords
# that exact, prefix and lev find on each. Prints each difference; the
# README explains the kinds of difference there are.
# Usage: bench/side_by_side.sh BUILD_BIN_DIR [WORK_DIR]
# (WORK_DIR keeps the compiled dictionaries between runs.)
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/dict_servers.sh"
bin=$1
work=${2:-$(mktemp -d)}
mkdir -p "$work"
databases=(gcide wn jargon foldoc vera)
words=(apple house colour color run hacker kernel zebra computer "ice cream" dog-tired
       naive "naïve" café über rôle Ångström DNA WWW TCP "C++" x y)
trap stop_servers EXIT
start_both_servers "$bin" "$work" "${databases[@]}" || exit 1

headwords() {  # PORT DATABASE STRATEGY WORD: the headwords found, one a line, sorted
  timeout 20 dict -h 127.0.0.1 -p "$1" -d "$2" -s "$3" -m -f -- "$4" 2> /dev/null |
    awk -F'\t' 'NF >= 4 { print $4 }' | LC_ALL=C sort -u
}

same=0 different=0
for database in "${databases[@]}"; do
  for strategy in exact prefix lev; do
    for word in "${words[@]}"; do
      theirs=$(headwords "$dictd_port" "$database" "$strategy" "$word")
      ours=$(headwords "$lexd_port" "$database" "$strategy" "$word")
      if [ "$theirs" = "$ours" ]; then
        same=$((same + 1))
        continue
      fi
      different=$((different + 1))
      echo "== $database $strategy \"$word\""
      only_theirs=$(LC_ALL=C comm -23 <(echo "$theirs") <(echo "$ours") | grep -v '^$' | head -8 | paste -sd'|')
      only_ours=$(LC_ALL=C comm -13 <(echo "$theirs") <(echo "$ours") | grep -v '^$' | head -8 | paste -sd'|')
      echo "   dictd only: $only_theirs"
      echo "   lexd only:  $only_ours"
    done
  done
done
echo "$same the same, $different different"
