#!/usr/bin/env bash
# The worked examples of docs/formats.md, written again by the tools: every
# byte of the document's annotated dumps must be what the tools write now,
# each dump line's offset must count the bytes before it, and the checksums
# must be what the document says they cover.
#
# In the document, a fenced block whose info string is "LANGUAGE file=NAME"
# is a file of the examples: "hex" blocks are dumps to check, other blocks
# are inputs the examples are made from. A dump line is "OFFSET: BYTES",
# optionally followed by "# comment"; a byte is two hex digits, and "HH*N"
# is N bytes HH.
set -u
# The examples run in the folder of the extracted blocks: the paths given
# must still hold from there.
absolute() { case $1 in /*) echo "$1" ;; *) echo "$PWD/$1" ;; esac; }
doc=$(absolute "$1") lexbuild=$(absolute "$2") lexedit=$(absolute "$3") lexpack=$(absolute "$4")
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
failures=0
checks=0
fail() {
    echo "FAIL $*"
    failures=$((failures + 1))
}

# Copies the document's dumps into $dir/dumps/NAME and its other named
# blocks, the examples' inputs, into $dir/doc/NAME.
extract() {
    mkdir -p "$dir/dumps" "$dir/doc"
    local target="" line
    while IFS= read -r line; do
        if [ -z "$target" ]; then
            if [[ $line =~ ^\`\`\`([a-z]+)\ file=([^[:space:]/]+)$ ]]; then
                target=$dir/$([ "${BASH_REMATCH[1]}" = hex ] && echo dumps || echo doc)/${BASH_REMATCH[2]}
                : >"$target"
            fi
        elif [ "$line" = '```' ]; then
            target=""
        else
            printf '%s\n' "$line" >>"$target"
        fi
    done <"$doc"
}

# check_dump NAME FILE: the document's dump NAME against FILE's bytes.
check_dump() {
    local name=$1 file=$2
    checks=$((checks + 1))
    if [ ! -f "$dir/dumps/$name" ]; then
        fail "$name: the document has no dump of it"
        return
    fi
    local bytes
    mapfile -t bytes < <(od -An -v -tx1 "$file" | tr -s ' ' '\n' | sed '/^$/d')
    local at=0 line offset token value count k
    while IFS= read -r line; do
        line=${line%%#*}
        [[ $line =~ ^[[:space:]]*$ ]] && continue
        if [[ ! $line =~ ^(0x[0-9a-f]+):(.*)$ ]]; then
            fail "$name: not a dump line: $line"
            return
        fi
        offset=${BASH_REMATCH[1]}
        if ((offset != at)); then
            fail "$name: a line starts at $offset, but $at bytes come before it"
            return
        fi
        for token in ${BASH_REMATCH[2]}; do
            if [[ ! $token =~ ^([0-9a-f]{2})(\*([0-9]+))?$ ]]; then
                fail "$name: not a byte: $token (at $offset)"
                return
            fi
            value=${BASH_REMATCH[1]}
            count=${BASH_REMATCH[3]:-1}
            for ((k = 0; k < count; ++k)); do
                if ((at >= ${#bytes[@]})); then
                    fail "$name: the dump goes on past the file's ${#bytes[@]} bytes"
                    return
                fi
                if [ "$value" != "${bytes[at]}" ]; then
                    fail "$name: byte $(printf '0x%04x' "$at") is ${bytes[at]}, the dump says $value"
                    return
                fi
                at=$((at + 1))
            done
        done
    done <"$dir/dumps/$name"
    ((at == ${#bytes[@]})) || fail "$name: the dump ends after $at bytes, the file has ${#bytes[@]}"
}

# u32 FILE OFFSET: the little-endian u32 there.
u32() {
    local b
    read -r -a b < <(od -An -v -tu1 -j "$2" -N 4 "$1")
    echo $((b[0] | b[1] << 8 | b[2] << 16 | b[3] << 24))
}

# crc16 FILE FROM TO: CRC-16/ARC (reflected polynomial 0xA001, initial
# value 0, no final XOR) of the bytes [FROM, TO), bit by bit.
crc16() {
    local crc=0 byte bit
    for byte in $(od -An -v -tu1 -j "$2" -N $(($3 - $2)) "$1"); do
        crc=$((crc ^ byte))
        for ((bit = 0; bit < 8; ++bit)); do
            if ((crc & 1)); then crc=$(((crc >> 1) ^ 0xA001)); else crc=$((crc >> 1)); fi
        done
    done
    echo "$crc"
}

# check_crc WHAT STORED COMPUTED
check_crc() {
    checks=$((checks + 1))
    [ "$2" = "$3" ] || fail "$1: the stored checksum is $2, the CRC-16 over the documented range $3"
}

# run TOOL-PATH DOCUMENTED-COMMAND: runs the command the document shows
# (its words split at spaces, "< FILE" as standard input) with the tool
# built, in the folder of the inputs.
run() {
    checks=$((checks + 1))
    if ! grep -qxF -- "$2" <(sed 's/ *#.*//' "$doc"); then
        fail "the document does not show the command: $2"
        return 1
    fi
    local words input=/dev/null
    read -r -a words <<<"${2%% < *}"
    [[ $2 == *' < '* ]] && input=${2##* < }
    if ! "$1" "${words[@]:1}" <"$input" >"$dir/out" 2>&1; then
        fail "$2: $(cat "$dir/out")"
        return 1
    fi
}

extract
cd "$dir/doc" || exit 1

# The CRC above gives the check value the document names for its parameters.
printf 123456789 >"$dir/check-value"
check_crc "CRC-16/ARC check value" "$((0xBB3D))" "$(crc16 "$dir/check-value" 0 9)"

# The compiled dictionary: stored blocks of 64 bytes, buckets of at most two
# keys, so that the tree has inner nodes and the areas cross blocks.
if run "$lexbuild" "lexbuild --codec 0 --block-size 64 --bucket-size 2 --user-data words.user words.tsv -o words.dic"; then
    check_dump words.dic words.dic
    # Header checksum: bytes 16 up to the block-size table (header and user data).
    check_crc words.dic "$(u32 words.dic 8)" "$(crc16 words.dic 16 $(($(u32 words.dic 0x48) + $(u32 words.dic 0x50))))"
fi

# The updatable store: created, two entries, one replaced, one deleted.
if run "$lexedit" "lexedit words.dat create 0x12345678" && run "$lexedit" "lexedit words.dat < store.txt"; then
    check_dump words.dat words.dat
    check_dump words.IDX words.IDX
    # Index checksum: header bytes 20 on, then user data and records: the whole file from 20.
    check_crc words.IDX "$(u32 words.IDX 12)" "$(crc16 words.IDX 20 "$(stat -c %s words.IDX)")"
fi

# The package archive: one entry.
if run "$lexpack" "lexpack -o words.dir --date 2024-05-01 --display Words readme.txt"; then
    check_dump words.dir words.dir
fi

echo "$((checks - failures)) of $checks checks passed"
[ "$failures" -eq 0 ]
