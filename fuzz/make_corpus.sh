#!/usr/bin/env bash
# Makes the seed corpora of the fuzz targets from small files written by the
# project's own tools. Usage: fuzz/make_corpus.sh BIN_DIR (where lexbuild,
# lexedit, lexpack and write_samples are, e.g. build/native/bin). The seeds are kept in the repository;
# run this again only when the formats change.
set -euo pipefail
bin=$1
cd "$(dirname "$0")"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for target in dictionary_fuzzer ip_dictionary_fuzzer store_fuzzer store_edit_fuzzer source_readers_fuzzer \
    package_reader_fuzzer file_check_fuzzer; do
  # Inputs kept from findings (regression-*) stay.
  mkdir -p "corpus/$target"
  find "corpus/$target" -maxdepth 1 -type f ! -name 'regression-*' -delete
done

u16le() {  # the 16-bit little-endian length of a file
  local n
  n=$(stat -c %s "$1")
  printf "\\x$(printf %02x $((n & 255)))\\x$(printf %02x $((n >> 8)))"
}

# Sources: a few words, some differing only in case, one with an ignorable
# character; a few address ranges; a tiny dictd database, plain and gzipped.
printf 'apple\t1\ta fruit\nApple\t2\ta company\nbanana\t3\ta long\\nfruit\ncherry\t0\tred\n\x01\t4\tcontrol\nzebra\t5\tstriped\n' > "$work/words.tsv"
printf '0.0.0.0\tnowhere\n10.0.0.0\tprivate\n192.168.0.0\tlan\n192.169.0.0\tafter\n' > "$work/ranges.txt"
printf 'hello world\nsecond text\n' > "$work/small.dict"
printf 'hello\tA\tM\nsecond\tM\tM\nhello\tA\tF\n' > "$work/small.index"
gzip -9 -n -c "$work/small.dict" > "$work/small.dict.dz"
printf 'settings' > "$work/user.bin"

n=0
for codec in 0 1; do
  for block in 64 4096; do
    n=$((n + 1))
    "$bin/lexbuild" "$work/words.tsv" -o "corpus/dictionary_fuzzer/words-$n.dic" --codec $codec --block-size $block \
      --bucket-size 2 --min-scan-records 2 --user-data "$work/user.bin"
    "$bin/lexbuild" "$work/ranges.txt" -o "corpus/ip_dictionary_fuzzer/ranges-$n.dic" --format ip --codec $codec \
      --block-size $block
  done
done
"$bin/lexbuild" "$work/small.index" --format dictd --dict "$work/small.dict" -o corpus/dictionary_fuzzer/dictd.dic \
  --no-checksum
# The test writer's samples, in layouts and entry forms lexbuild never writes
# (write_samples is built beside the tools).
mkdir "$work/independent"
"$bin/write_samples" "$work/independent"
mv "$work"/independent/independent-ranges-* corpus/ip_dictionary_fuzzer/
mv "$work"/independent/independent-* corpus/dictionary_fuzzer/

# Stores: a fresh one, one with edits flushed, one with user data.
"$bin/lexedit" "$work/empty.dat" create
"$bin/lexedit" "$work/words.dat" create
printf 'add\tapple\ta fruit\t7\nadd\tApple\ta company\nadd\tbanana\tlong\nadd\tcherry\tred\ndelete\tcherry\nreplace\tapple\tred fruit\t8\nuser-data\tsettings\n' |
  "$bin/lexedit" "$work/words.dat"
for store in empty words; do
  { u16le "$work/$store.IDX"; cat "$work/$store.IDX" "$work/$store.dat"; } > "corpus/store_fuzzer/$store"
  # Edits: add, delete, replace, user data, flush, in a few orders.
  { u16le "$work/$store.IDX"; cat "$work/$store.IDX"; u16le "$work/$store.dat"; cat "$work/$store.dat"
    printf '\x00\x00\x03ab\x01\x00\x02\x01\x05\x01\x04\x00\x00\x00\x02\x41\x42\x03\x00\x02\x00'; } \
    > "corpus/store_edit_fuzzer/$store"
done

# The whole-file checks: each dictionary and store seed behind its kind byte.
for seed in corpus/dictionary_fuzzer/* corpus/ip_dictionary_fuzzer/*; do
  printf '\x00' | cat - "$seed" > "corpus/file_check_fuzzer/$(basename "$seed")"
done
for store in empty words; do
  printf '\x01' | cat - "corpus/store_fuzzer/$store" > "corpus/file_check_fuzzer/store-$store"
done

printf '\x00' | cat - "$work/words.tsv" > corpus/source_readers_fuzzer/tsv
printf '\x01' | cat - "$work/ranges.txt" > corpus/source_readers_fuzzer/ranges
printf '\x01# blocks\n10.0.0.0/8\tten\n11.0.0.0-11.0.0.255\televen\n12.0.0.1\ttwelve\n' \
  > corpus/source_readers_fuzzer/ranges-blocks
{ printf '\x02'; u16le "$work/small.index"; cat "$work/small.index" "$work/small.dict"; } > corpus/source_readers_fuzzer/dictd
{ printf '\x02'; u16le "$work/small.index"; cat "$work/small.index" "$work/small.dict.dz"; } > corpus/source_readers_fuzzer/dictd-dz
# StarDict: .ifo, .idx, .syn and .dict each behind a 16-bit length (the
# last without one), with 32- and 64-bit offsets, self-typed records and a
# dictzip text made by stardict-tools when they are installed.
stardict_seed() {  # stardict_seed NAME IFO IDX SYN DICT
  printf '%b' "$2" > "$work/s.ifo"; printf '%b' "$3" > "$work/s.idx"; printf '%b' "$4" > "$work/s.syn"
  { printf '\x04'; u16le "$work/s.ifo"; cat "$work/s.ifo"; u16le "$work/s.idx"; cat "$work/s.idx"
    u16le "$work/s.syn"; cat "$work/s.syn"; cat "$5"; } > "corpus/source_readers_fuzzer/$1"
}
printf 'apple\0a fruit\x74/b/\0banana' > "$work/s.dict"
stardict_seed stardict-32 "StarDict's dict ifo file\nversion=2.4.2\nwordcount=2\nidxfilesize=30\nbookname=Words\nsametypesequence=tm\nsynwordcount=1\n" \
  'apple\0\0\0\0\0\0\0\0\x0e\0\0\0banana\0\0\0\0\x0e\0\0\0\x0e' 'fruit\0\0\0\0\0' "$work/s.dict"
stardict_seed stardict-64 "StarDict's dict ifo file\nversion=3.0.0\nwordcount=1\nidxfilesize=18\nidxoffsetbits=64\nwebsite=x\ndescription=a<br>b\n" \
  'apple\0\0\0\0\0\0\0\0\0\0\0\0\x0e' '' "$work/s.dict"
printf 'mone\0W\0\0\0\x02xyttwo\0' > "$work/typed.dict"
stardict_seed stardict-self-typed "StarDict's dict ifo file\nversion=2.4.2\nwordcount=1\n" 'w\0\0\0\0\0\0\0\0\x12' '' "$work/typed.dict"
if [ -x /usr/lib/stardict-tools/tabfile ]; then
  printf 'apple\ta fruit\\nred\nbanana\tyellow\n' > "$work/tab.txt"
  (cd "$work" && /usr/lib/stardict-tools/tabfile tab.txt > /dev/null 2>&1)
  { printf '\x04'; u16le "$work/tab.ifo"; cat "$work/tab.ifo"; u16le "$work/tab.idx"; cat "$work/tab.idx"
    printf '\0\0'; cat "$work/tab.dict.dz"; } > corpus/source_readers_fuzzer/stardict-dictzip
  { printf '\x05'; cat "$work/tab.dict.dz"; } > corpus/source_readers_fuzzer/text-dictzip
fi
{ printf '\x05'; cat "$work/small.dict.dz"; } > corpus/source_readers_fuzzer/text-gzip
printf '\x03add "red apple"\t"x \\" y"\n' > corpus/source_readers_fuzzer/batch-line
printf '\x03replace\tk\tone\\ntwo\\t\\\\ "x\\ty"' > corpus/source_readers_fuzzer/batch-line-escapes

# Package archives: one entry, and two with every text option, one of them
# larger than a copy block.
printf 'tiny' > "$work/tiny.dic"
head -c 3000 /dev/zero | tr '\0' 'x' > "$work/large.dic"
"$bin/lexpack" -o corpus/package_reader_fuzzer/one.dir --date 2026-01-02 "$work/tiny.dic" > /dev/null
"$bin/lexpack" -o corpus/package_reader_fuzzer/two.dir --date 2026-01-02 --display Tiny "$work/tiny.dic" \
  --date 2025-12-31 --display Large --name big --extension .IDX "$work/large.dic" > /dev/null
