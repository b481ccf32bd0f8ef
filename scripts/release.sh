#!/usr/bin/env bash
# Builds the 32-bit Windows release and packs it:
#   build/release/lexstore-VERSION-win32.zip        lexstore.dll, lexsetup.exe,
#       the tools and README.txt, in a folder of that name
#   build/release/lexstore-VERSION-win32-debug.zip  their debug symbols
#       (NAME.debug), which a debugger finds through each binary's debug link
# The build is a separate optimised one without tests (the windows-release
# preset); its binaries are stripped after their symbols are copied out.
set -euo pipefail
cd "$(dirname "$0")/.."
preset=windows-release
build=build/$preset
out=build/release
targets=(lexstore lexsetup lexbuild lexedit lexpack lexquery)
binaries=(lexstore.dll lexsetup.exe lexbuild.exe lexedit.exe lexpack.exe lexquery.exe)
objcopy=i686-w64-mingw32-objcopy
strip=i686-w64-mingw32-strip

cmake --preset "$preset" > /dev/null
cmake --build --preset "$preset" -j "$(nproc)" --target "${targets[@]}"
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
name=lexstore-$version-win32

rm -rf "$out"
mkdir -p "$out/$name" "$out/$name-debug"
for binary in "${binaries[@]}"; do
  cp "$build/bin/$binary" "$out/$name/"
  (
    cd "$out/$name"
    "$objcopy" --only-keep-debug "$binary" "../$name-debug/$binary.debug"
    "$strip" --strip-all "$binary"
    # The link names the symbol file and holds its checksum.
    "$objcopy" --add-gnu-debuglink="../$name-debug/$binary.debug" "$binary"
  )
done
# The read-me in Windows line ends.
sed -e "s/@VERSION@/$version/g" -e 's/$/\r/' scripts/release-readme.txt > "$out/$name/README.txt"

for folder in "$name" "$name-debug"; do
  (cd "$out" && find "$folder" -type f | LC_ALL=C sort | xargs cmake -E tar cf "$folder.zip" --format=zip --)
done
echo "$out/$name.zip"
