#!/usr/bin/env bash
# Looks the same words up with lexquery, with dict (through a dictd of our
# own on a loopback port) and with sdcv, all three on the same Debian
# dictionaries, and prints a Markdown table of the answers and the times
# (the side-by-side table of the README comes from here). Each tool is timed
# as a user meets it: one process per lookup, the median of three runs.
#
#   scripts/compare-peers.sh [BIN_DIR]      (default: build/native/bin)
#
# Needs the packages scripts/setup.sh installs (dict, dictd, sdcv,
# stardict-tools and the dict-* data). The dictionaries compiled with
# lexbuild and those converted for sdcv are kept in build/peers for the next
# run; remove that folder to make them again.
set -euo pipefail
cd "$(dirname "$0")/.."
bin=$(realpath "${1:-build/native/bin}")
data=/usr/share/dictd
work=$(realpath -m build/peers)
databases=(gcide wn jargon foldoc freedict-deu-eng)
mkdir -p "$work/lexstore" "$work/stardict"

for db in "${databases[@]}"; do
  if [ ! -f "$work/lexstore/$db.dic" ]; then
    # freedict-deu-eng holds a headword of 283 characters.
    "$bin/lexbuild" --max-key-length 1000 "$data/$db.index" -o "$work/lexstore/$db.dic" >&2
  fi
  if [ ! -f "$work/stardict/$db.ifo" ]; then
    # stardict-tools' converter for dictd data writes a broken index on a
    # 64-bit machine, so the entries go through its tab-file converter: each
    # index line's text, read from the dictzip file (a gzip stream), with
    # line breaks and backslashes escaped as tabfile reads them.
    python3 - "$data/$db" "$work/stardict/$db.txt" <<'PYTHON'
import gzip, sys
digits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/"
def number(text):
    value = 0
    for c in text:
        value = value * 64 + digits.index(c)
    return value
source, target = sys.argv[1], sys.argv[2]
with gzip.open(source + ".dict.dz") as stream:
    body = stream.read()
with open(source + ".index", encoding="utf-8") as index, open(target, "w", encoding="utf-8") as out:
    for line in index:
        word, offset, length = line.rstrip("\n").split("\t")[:3]
        if word.startswith("00database") or word.startswith("00-database"):
            continue
        text = body[number(offset):number(offset) + number(length)].decode("utf-8", "replace")
        text = text.replace("\\", "\\\\").replace("\t", " ").replace("\n", "\\n")
        out.write(word + "\t" + text + "\n")
PYTHON
    (cd "$work/stardict" && /usr/lib/stardict-tools/tabfile "$db.txt" >/dev/null 2>&1 && rm "$db.txt")
  fi
done

# dictd in the foreground, on a free loopback port, with a configuration of
# its own; stopped when the script ends.
port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
{
  echo 'global { listen_to 127.0.0.1 }'
  for db in "${databases[@]}"; do
    echo "database $db { data $data/$db.dict.dz index $data/$db.index }"
  done
} >"$work/dictd.conf"
dictd -d nodetach -c "$work/dictd.conf" -p "$port" --locale C.UTF-8 >"$work/dictd.out" 2>&1 &
dictd_pid=$!
trap 'kill "$dictd_pid" 2>/dev/null || true' EXIT
for _ in $(seq 50); do
  dict -h 127.0.0.1 -p "$port" -D >/dev/null 2>&1 && break
  sleep 0.2
done

python3 - "$bin/lexquery" "$work" "$port" "${databases[@]}" <<'PYTHON'
import json, re, statistics, subprocess, sys, time
lexquery, work, port = sys.argv[1], sys.argv[2], sys.argv[3]
# In dictd's order, so that lists merged over the dictionaries compare.
dictionaries = [f"{work}/lexstore/{name}.dic" for name in sys.argv[4:]]

lookups = [
    ("exact", "hacker"), ("exact", "dictionary"), ("exact", "Haus"),
    ("case", "HACKER"), ("case", "Lexicon"), ("case", "über"),
    ("accents", "Über"), ("accents", "Öl"), ("accents", "café"), ("accents", "resume"),
    ("punctuation", "cafe"), ("punctuation", "o'clock"), ("punctuation", "ice-cream"),
    ("misspelling", "acommodate"), ("misspelling", "recieve"), ("misspelling", "haker"),
    ("misspelling", "dictionnary"),
    ("multiword", "ice cream"), ("multiword", "hot dog"), ("multiword", "red tape"),
]

def run(command):
    times, result = [], None
    for _ in range(3):
        start = time.perf_counter()
        result = subprocess.run(command, capture_output=True, text=True)
        times.append(time.perf_counter() - start)
    return result, statistics.median(times) * 1000

def lexquery_answer(word):
    result, ms = run([lexquery, "--json", "--all"] + dictionaries + ["--", word])
    found, similar = [], []
    for line in result.stdout.splitlines():
        record = json.loads(line)
        if "key" in record:
            found.append(record["key"])
        similar += record.get("suggestions", [])
    return found, similar, ms

# dict is timed as a user runs it; the headwords it answers with are those
# of its exact strategy (what its definitions are found by), and when there
# are none its suggestions are those of its default strategy.
def dict_headwords(arguments):
    result = subprocess.run(["dict", "-h", "127.0.0.1", "-p", port, "-m"] + arguments, capture_output=True, text=True)
    words = []
    for line in result.stdout.splitlines():
        if ":" in line:
            # Headwords of several words come in double quotes.
            for quoted, bare in re.findall(r'"([^"]*)"|(\S+)', line.split(":", 1)[1]):
                words.append(quoted or bare)
    return words

def dict_answer(word):
    _, ms = run(["dict", "-h", "127.0.0.1", "-p", port, word])
    found = dict_headwords(["-s", "exact", "--", word])
    return found, [] if found else dict_headwords(["--", word]), ms

# sdcv likewise: its exact search, else its fuzzy one.
def sdcv_headwords(arguments):
    result = subprocess.run(["sdcv", "-n", "-x", "-j", "--data-dir", work + "/stardict"] + arguments,
                            capture_output=True, text=True)
    return [record["word"] for record in json.loads(result.stdout or "[]")]

def sdcv_answer(word):
    _, ms = run(["sdcv", "-n", "-x", "--data-dir", work + "/stardict", word])
    listed = sdcv_headwords([word])
    # Its exact search heeds case; what it lists under the word in another
    # case counts as found too.
    found = sdcv_headwords(["-e", word]) + [w for w in listed if w.lower() == word.lower()]
    return found, [] if found else listed, ms

def summary(found, similar):
    def some(words):
        unique = list(dict.fromkeys(words))
        return ", ".join(unique[:4]) + (f" (+{len(unique) - 4})" if len(unique) > 4 else "")
    if found:
        return some(found)
    return "miss" + ("; similar: " + some(similar) if similar else "")

print("| Lookup | Kind | lexquery | ms | dict | ms | sdcv | ms |")
print("|---|---|---|--:|---|--:|---|--:|")
shortfalls, wider = [], []
for kind, word in lookups:
    lq, dt, sd = lexquery_answer(word), dict_answer(word), sdcv_answer(word)
    print(f"| `{word}` | {kind} | {summary(*lq[:2])} | {lq[2]:.0f} | {summary(*dt[:2])} | {dt[2]:.0f} "
          f"| {summary(*sd[:2])} | {sd[2]:.0f} |")
    # Every headword a peer answers with must be among lexquery's answers;
    # a peer's suggestions are compared with lexquery's whole list (--all).
    answered = {w.lower() for w in lq[0]}
    offered = answered | {w.lower() for w in lq[1]}
    for name, (found, similar, _) in (("dict", dt), ("sdcv", sd)):
        missing = [w for w in found if w.lower() not in answered]
        if missing:
            shortfalls.append(f"`{word}`: {name} answers with {', '.join(dict.fromkeys(missing))}")
        unsuggested = [w for w in similar if w.lower() not in offered]
        if unsuggested:
            wider.append(f"`{word}`: {name} suggests {', '.join(dict.fromkeys(unsuggested))}")
print()
print("Answered by a peer and not by lexquery:", "; ".join(shortfalls) if shortfalls else "nothing.")
print()
print("Suggested by a peer and not by lexquery:", "; ".join(wider) if wider else "nothing.")
PYTHON
