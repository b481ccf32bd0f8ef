# Sourced by lexd's tests: the fixture dictionaries and a lexd of our own on
# a port of 127.0.0.1 that the system chooses.

# write_fixture_dictionaries FOLDER LEXBUILD: words.dic (a title entry as
# older compiles of dictd's files have, a case twin, letters outside A-Z, a
# phrase, lines starting with '.'), more.dic and titled.dic (a title in its
# user data, as lexbuild keeps it now).
write_fixture_dictionaries() {
  local folder=$1 lexbuild=$2
  printf '00-database-short\t0\t00-database-short\\n     Sample words\n%s\n' \
    "$(printf 'apple\t0\ta fruit\napple pie\t0\ta dish\ncaf\xc3\xa9\t0\tcoffee house\ndot\t0\tfirst line\\n.second line starts with a dot\\n.\\nend\ngrapple\t0\tto seize\npineapple\t0\ta tropical fruit\nrobert\t0\ta name\nstra\xc3\x9f\x65\t0\tstreet')" \
    > "$folder/words.tsv"
  printf 'apple\t0\tanother apple\nzebra\t0\ta striped horse\n' > "$folder/more.tsv"
  printf 'lexstore-description 1\ntitle: Titled words\ndescription: more lines\n' > "$folder/titled.about"
  printf 'kiwi\t0\ta fruit\n' > "$folder/titled.tsv"
  "$lexbuild" "$folder/words.tsv" -o "$folder/words.dic" > /dev/null &&
    "$lexbuild" "$folder/more.tsv" -o "$folder/more.dic" > /dev/null &&
    "$lexbuild" "$folder/titled.tsv" -o "$folder/titled.dic" --user-data "$folder/titled.about" > /dev/null
}

# start_lexd LEXD LOG ARGUMENTS...: starts lexd in the background on port 0
# and sets port and lexd_pid once it listens (waits 10 s at most).
start_lexd() {
  local lexd=$1 log=$2
  shift 2
  "$lexd" --listen 127.0.0.1:0 "$@" 2> "$log" &
  lexd_pid=$!
  port=
  for _ in $(seq 100); do
    port=$(sed -n 's/^lexd: serving .* on 127\.0\.0\.1:\([0-9]*\)$/\1/p' "$log")
    [ -n "$port" ] && return 0
    kill -0 "$lexd_pid" 2> /dev/null || break
    sleep 0.1
  done
  echo "lexd did not start:"; cat "$log"
  return 1
}

stop_lexd() {
  [ -n "${lexd_pid:-}" ] || return 0
  kill "$lexd_pid" 2> /dev/null
  wait "$lexd_pid" 2> /dev/null
  lexd_pid=
}
