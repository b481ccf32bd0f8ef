#!/usr/bin/env bash
# The installed library as a consumer sees it: the native build installed to
# a temporary prefix, which is then moved (nothing in it may depend on where
# it was installed); a dictionary compiled by the installed lexbuild and
# looked up by the installed lexquery, which must find the installed library
# by itself; and a small program built against the tree, once through CMake's
# find_package and once through pkg-config, looking a word up.
# Run after the native build (scripts/build.sh).
set -uo pipefail
cd "$(dirname "$0")/.."
source tools/common/tests/cli_checks.sh
build=build/native
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
libdir=$(sed -n 's/^CMAKE_INSTALL_LIBDIR:PATH=//p' "$build/CMakeCache.txt")
major=${version%%.*}

cmake --install "$build" --prefix "$work/installed" > "$work/install.log" || { cat "$work/install.log"; exit 1; }
mv "$work/installed" "$work/prefix"
prefix=$work/prefix
# Nothing outside the tree may help: no library search path, no chosen file.
unset LEXSTORE_LIBRARY LD_LIBRARY_PATH

# The tree's files and links.
library=$prefix/$libdir/liblexstore.so.$version
check library-file yes "$([ -f "$library" ] && [ ! -L "$library" ] && echo yes)"
check soname-link "liblexstore.so.$version" "$(readlink "$prefix/$libdir/liblexstore.so.$major")"
check development-link "liblexstore.so.$major" "$(readlink "$prefix/$libdir/liblexstore.so")"
check soname "liblexstore.so.$major" "$(readelf -d "$library" | sed -n 's/.*(SONAME).*\[\(.*\)\]/\1/p')"
check header yes "$(cmp -s lexstore/include/lexstore.h "$prefix/include/lexstore.h" && echo yes)"
check c-header yes "$(cmp -s capi/include/lexstore_c.h "$prefix/include/lexstore_c.h" && echo yes)"
c_library=$prefix/$libdir/liblexstore_c.so.$version
check c-library-file yes "$([ -f "$c_library" ] && [ ! -L "$c_library" ] && echo yes)"
check c-soname-link "liblexstore_c.so.$version" "$(readlink "$prefix/$libdir/liblexstore_c.so.$major")"
check c-library-exports-only-its-functions "" \
  "$(nm -D --defined-only "$c_library" | awk '$2 == "T" && $3 !~ /^lexstore_/ { print $3 }')"
check lexd-service-unit yes "$(grep -q "^ExecStart=.*/lexd --config " "$prefix/lib/systemd/system/lexd.service" && echo yes)"
for tool in lexbuild lexedit lexpack lexquery lexd; do
  check "tool-$tool" yes "$([ -x "$prefix/bin/$tool" ] && echo yes)"
done
# Each tool's manual page and completion (where help2man made the pages).
if [ -n "$(sed -n 's/^HELP2MAN:FILEPATH=\(.*help2man\)$/\1/p' "$build/CMakeCache.txt")" ]; then
  for tool in lexbuild lexedit lexpack lexquery; do
    check "man-page-$tool" yes "$([ -s "$prefix/share/man/man1/$tool.1" ] && echo yes)"
  done
  check man-page-lexd yes "$([ -s "$prefix/share/man/man8/lexd.8" ] && echo yes)"
fi
for tool in lexbuild lexedit lexpack lexquery; do
  check "completion-$tool" yes "$([ -s "$prefix/share/bash-completion/completions/$tool" ] && echo yes)"
done
check pkg-config-version "$version" "$(PKG_CONFIG_PATH=$prefix/$libdir/pkgconfig pkg-config --modversion lexstore)"
check pkg-config-c-version "$version" "$(PKG_CONFIG_PATH=$prefix/$libdir/pkgconfig pkg-config --modversion lexstore_c)"

# The installed tools: lexbuild compiles, lexquery finds lib/liblexstore.so.N
# from bin/ (its RUNPATH, relative to itself).
printf 'apple\t0\ta fruit\nbanana\t0\ta long fruit\ncaf\xc3\xa9\t0\tcoffee house\n' > "$work/words.tsv"
"$prefix/bin/lexbuild" "$work/words.tsv" -o "$work/words.dic" > /dev/null
check installed-lexquery "$(printf 'apple  [entry 0, tag 0]\na fruit')" "$("$prefix/bin/lexquery" "$work/words.dic" apple 2>&1)"
check installed-lexquery-version "lexquery $version" "$("$prefix/bin/lexquery" --version 2>&1)"

# The consumer, built through the CMake package and through pkg-config, and
# a C program through pkg-config.
cmake -S tests/consumer -B "$work/consumer-cmake" -DCMAKE_PREFIX_PATH="$prefix" > "$work/consumer.log" 2>&1 &&
  cmake --build "$work/consumer-cmake" >> "$work/consumer.log" 2>&1 ||
  { cat "$work/consumer.log"; check consumer-cmake-build built failed; }
# shellcheck disable=SC2046  # pkg-config's flags are separate words
c++ -std=c++17 -Wall -Wextra -Werror tests/consumer/consumer.cpp -o "$work/consumer-pkg-config" \
  $(PKG_CONFIG_PATH=$prefix/$libdir/pkgconfig pkg-config --cflags --libs lexstore) ||
  check consumer-pkg-config-build built failed
# shellcheck disable=SC2046
cc -std=c99 -Wall -Wextra -Werror tests/consumer/from_c.c -o "$work/from-c" \
  $(PKG_CONFIG_PATH=$prefix/$libdir/pkgconfig pkg-config --cflags --libs lexstore) ||
  check from-c-build built failed
check from-c "GetService: 0, an object" "$(LD_LIBRARY_PATH=$prefix/$libdir "$work/from-c" 2>&1)"
# Rows: how it was built, how it runs (the pkg-config build has no run path of
# its own, as a program built with only those flags).
while IFS='|' read -r name environment; do
  program=$work/consumer-$name
  [ "$name" = cmake ] && program=$work/consumer-cmake/consumer
  check "consumer-$name-hit" "apple: a fruit" "$(env $environment "$program" "$work/words.dic" apple 2>&1)"
  env $environment "$program" "$work/words.dic" cherry > /dev/null 2>&1
  check "consumer-$name-miss" 1 $?
  check "consumer-$name-loads-the-installed-library" "$library" \
    "$(env $environment LD_TRACE_LOADED_OBJECTS=1 "$program" |
       sed -n 's/.*liblexstore.* => \([^ ]*\) .*/\1/p' | xargs -r realpath)"
done <<ROWS
cmake|
pkg-config|LD_LIBRARY_PATH=$prefix/$libdir
ROWS
# The C interface's examples: C through the CMake package and through
# pkg-config, Python through ctypes; a hit outside ASCII, one ignoring case,
# and a miss with its suggestions.
# shellcheck disable=SC2046
cc -std=c99 -Wall -Wextra -Werror capi/examples/lookup.c -o "$work/lookup-pkg-config" \
  $(PKG_CONFIG_PATH=$prefix/$libdir/pkgconfig pkg-config --cflags --libs lexstore_c) ||
  check lookup-c-build built failed
cafe=$(printf 'caf\xc3\xa9') cafe_capitals=$(printf 'CAF\xc3\xa9')
while IFS='|' read -r name program; do
  check "$name-non-ascii" "$cafe: coffee house" "$($program "$work/words.dic" "$cafe" 2>&1)"
  check "$name-ignoring-case" "$cafe: coffee house" "$($program "$work/words.dic" "$cafe_capitals" 2>&1)"
  check "$name-miss" "no entry for aple; similar: apple" "$($program "$work/words.dic" aple 2>&1)"
  $program "$work/words.dic" aple > /dev/null 2>&1
  check "$name-miss-exit" 1 $?
  check "$name-no-file" 2 "$($program "$work/missing.dic" apple > /dev/null 2>&1; echo $?)"
done <<ROWS
lookup-cmake|$work/consumer-cmake/lookup
lookup-pkg-config|env LD_LIBRARY_PATH=$prefix/$libdir $work/lookup-pkg-config
lookup-python|env LEXSTORE_C_LIBRARY=$prefix/$libdir/liblexstore_c.so.$major python3 capi/examples/lookup.py
ROWS

# The installed lexd checks a configuration naming the dictionary.
printf 'listen 127.0.0.1:2628\ndictionary %s\n' "$work/words.dic" > "$work/lexd.conf"
check installed-lexd-check "$work/lexd.conf: 1 databases" "$("$prefix/bin/lexd" --check "$work/lexd.conf" 2>&1)"

checks_done
