#!/usr/bin/env bash
# Makes this machine run 32-bit x86 programs (the 32-bit Wine): nothing to do
# where the kernel runs them itself; elsewhere registers qemu-user from the
# release's backports suite with binfmt_misc. Safe to run again.
set -euo pipefail

if [ "$(id -u)" -ne 0 ]; then
  sudo=sudo
else
  sudo=
fi

binfmt=/proc/sys/fs/binfmt_misc
entry=$binfmt/lexstore-i386
# The wrapper passes the program's own name on (binfmt flag P) to qemu-i386.
interpreter=/usr/libexec/qemu-binfmt/i386-binfmt-P
# An i386 ELF executable or shared object, as the kernel sees its header.
magic='\x7fELF\x01\x01\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x02\x00\x03\x00'
mask='\xff\xff\xff\xff\xff\xfe\xfe\x00\xff\xff\xff\xff\xff\xff\xff\xff\xfe\xff\xff\xff'

registered() {
  [ -f "$entry" ] && grep -qx enabled "$entry" && grep -qx "interpreter $interpreter" "$entry"
}

if registered; then
  exit 0
fi
# Any other registration for i386 (an older qemu) would stand in the way.
for other in "$binfmt"/qemu-i386 "$binfmt"/i386; do
  [ -f "$other" ] && echo -1 | $sudo tee "$other" >/dev/null
done
if /lib/ld-linux.so.2 --version >/dev/null 2>&1; then
  exit 0  # the kernel runs 32-bit programs itself
fi

. "$(dirname "$0")/apt-sources.sh"
backports=$(release_codename)-backports
if [ ! -x "$interpreter" ]; then
  # The backports suite lives in the same archive as the release itself.
  add_archive_source deb "$backports"
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y --no-install-recommends \
    -t "$backports" qemu-user
fi

if ! mountpoint -q "$binfmt"; then
  $sudo mount -t binfmt_misc binfmt_misc "$binfmt"
fi
# Flags: P keeps argv[0], O lets qemu open the program, C takes the program's
# credentials, F loads the interpreter now so it works in any mount namespace.
printf ':lexstore-i386:M::%s:%s:%s:POCF\n' "$magic" "$mask" "$interpreter" |
  $sudo tee "$binfmt/register" >/dev/null
registered
