#!/usr/bin/env bash
# Every input and output of the four tools under file names that dictionary
# makers use: Chinese, accented, holding spaces. Run natively, and under
# Wine for the Windows build, where the names must come through the wide
# command line and reach the file system whole.
# Usage: file_names_test.sh LEXBUILD LEXQUERY LEXPACK LEXEDIT [RUNNER...]
# RUNNER is the command that starts a Windows program (a Wine runner).
set -u
lexbuild=$(realpath "$1") lexquery=$(realpath "$2") lexpack=$(realpath "$3") lexedit=$(realpath "$4")
shift 4
runner=("$@")
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
source "$(dirname "$(realpath "$0")")/cli_checks.sh"
# Names go to the programs relative to the folder they are in, as a user in
# that folder gives them; Wine reads the command line in the locale's
# encoding, which must be UTF-8 for the names to arrive at all.
cd "$dir"
export LC_ALL=C.UTF-8

# Rows: check name, expected exit status, a piece of the expected output
# (standard output and error together, without carriage returns), the tool
# and its arguments.
run_rows() {
  local name status expected tool arguments output actual
  while IFS='|' read -r name status expected tool arguments; do
    output=$(eval "\"\${runner[@]}\" \"\$$tool\" $arguments" 2>&1)
    actual=$?
    output=${output//$'\r'/}
    check "$name-status" "$status" "$actual"
    check "$name-output" yes "$(case "$output" in *"$expected"*) echo yes ;; *) echo "no: $output" ;; esac)"
  done
}

for stem in '词典' 'wörter é' 'with space'; do
  printf 'apple\ta fruit\nbanana\ta long fruit\n' > "$stem.tsv"
  printf 'user data of %s' "$stem" > "$stem 用户.txt"
  run_rows <<ROWS
$stem-lexbuild|0|$stem.dic: 2 entries|lexbuild|"$stem.tsv" --user-data "$stem 用户.txt" -o "$stem.dic"
$stem-lexquery|0|banana  [entry 1, tag 0]|lexquery|"$stem.dic" banana
$stem-lexquery-info|0|userDataSize   0x000000|lexquery|"$stem.dic" info
$stem-lexpack|0|$stem.dir: 1 entries|lexpack|-o "$stem.dir" --date 2024-01-01 "$stem.dic"
$stem-lexpack-list|0|$(printf '0\t%s.dic\t' "$stem")|lexpack|--list "$stem.dir"
$stem-lexedit-create|0||lexedit|"$stem.store" create 7
$stem-lexedit-add|0||lexedit|"$stem.store" add apple fruit
$stem-lexedit-list|0|$(printf '0\tapple\t0\tfruit')|lexedit|"$stem.store" list
$stem-lexquery-store|0|apple  [entry 0, tag 0]|lexquery|"$stem.store" apple
ROWS
done

# A name that is not there is named whole in the error, not as question
# marks or mangled bytes.
run_rows <<ROWS
missing-source|1|lexbuild: 缺 é.tsv: cannot open|lexbuild|"缺 é.tsv" -o out.dic
missing-user-data|1|lexbuild: 缺 é.txt: cannot open|lexbuild|"词典.tsv" --user-data "缺 é.txt" -o out.dic
unwritable-output|1|lexbuild: 缺 é/词典.dic: cannot write|lexbuild|"词典.tsv" -o "缺 é/词典.dic"
missing-package-input|1|lexpack: 缺 é.dic: |lexpack|-o out.dir --date 2024-01-01 "缺 é.dic"
missing-store|1|lexedit: 缺 é.store: no such store|lexedit|"缺 é.store" list
ROWS
check nothing-left-behind "" "$(ls | grep '^out\.di')"

checks_done
