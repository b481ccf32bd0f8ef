# Sourced by the comparisons with dictd: the Debian dictionaries compiled by
# lexbuild, and dictd and lexd serving them side by side on ports of
# 127.0.0.1. dictd runs in the foreground with a configuration of our own,
# never as the system's service.

# compile_dictionaries LEXBUILD FOLDER NAME...: FOLDER/NAME.dic from
# /usr/share/dictd/NAME.index (kept when already there).
compile_dictionaries() {
  local lexbuild=$1 folder=$2 name
  shift 2
  for name in "$@"; do
    [ -s "$folder/$name.dic" ] && continue
    "$lexbuild" --format dictd "/usr/share/dictd/$name.index" -o "$folder/$name.dic" > /dev/null || return 1
  done
}

# start_dictd FOLDER PORT NAME...: dictd on 127.0.0.1:PORT with the named
# databases of /usr/share/dictd; sets dictd_pid.
start_dictd() {
  local folder=$1 port=$2 name
  shift 2
  {
    printf 'global {\n  listen_to 127.0.0.1\n  port %s\n  pid_file %s/dictd.pid\n}\n' "$port" "$folder"
    for name in "$@"; do
      printf 'database %s { data "/usr/share/dictd/%s.dict.dz" index "/usr/share/dictd/%s.index" }\n' \
        "$name" "$name" "$name"
    done
  } > "$folder/dictd.conf"
  dictd -c "$folder/dictd.conf" -d nodetach > /dev/null 2>&1 &
  dictd_pid=$!
  wait_for_port "$port"
}

# start_lexd_on LEXD PORT LOG FILE...: lexd on 127.0.0.1:PORT; sets lexd_pid.
start_lexd_on() {
  local lexd=$1 port=$2 log=$3
  shift 3
  "$lexd" --listen "127.0.0.1:$port" "$@" 2> "$log" &
  lexd_pid=$!
  wait_for_port "$port"
}

# Waits (60 s at most: the servers read their indexes first) until the port
# answers SHOW DB.
wait_for_port() {
  for _ in $(seq 600); do
    timeout 5 dict -h 127.0.0.1 -p "$1" -D > /dev/null 2>&1 && return 0
    sleep 0.1
  done
  echo "nothing answers on port $1"
  return 1
}

# start_both_servers BUILD_BIN_DIR FOLDER NAME...: the dictionaries compiled
# into FOLDER, dictd on their Debian files and lexd on the compiles, each on
# a port of its own (dictd_port, lexd_port).
start_both_servers() {
  local bin=$1 folder=$2 name files=()
  shift 2
  compile_dictionaries "$bin/lexbuild" "$folder" "$@" || return 1
  dictd_port=$((26000 + RANDOM % 1000)) lexd_port=$((27000 + RANDOM % 1000))
  start_dictd "$folder" "$dictd_port" "$@" || return 1
  for name in "$@"; do files+=("$folder/$name.dic"); done
  start_lexd_on "$bin/lexd" "$lexd_port" "$folder/lexd.log" "${files[@]}"
}

stop_servers() {
  local pid
  for pid in ${dictd_pid:-} ${lexd_pid:-}; do
    kill "$pid" 2> /dev/null
    wait "$pid" 2> /dev/null
  done
  dictd_pid= lexd_pid=
}
