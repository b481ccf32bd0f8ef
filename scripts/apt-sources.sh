# Sourced by the setup scripts: adds an apt source for another suite or
# type of the release's own archive, whose address is taken from the
# machine's apt configuration (never written here).
#   add_archive_source TYPE SUITE    TYPE is deb or deb-src
# Does nothing when apt already has that source; runs apt-get update after
# adding one. Needs $sudo (empty when root).

release_codename() {
  (. /etc/os-release && echo "$VERSION_CODENAME")
}

add_archive_source() {
  local type=$1 suite=$2 codename archive keyring
  if apt-get indextargets --format '$(TARGET_OF) $(RELEASE)' | grep -qx "$type $suite"; then
    return 0
  fi
  codename=$(release_codename)
  archive=$(apt-get indextargets --format '$(REPO_URI) $(RELEASE)' |
            awk -v release="$codename" '$2 == release { print $1; exit }')
  if [ -z "$archive" ]; then
    echo "setup: no apt source for $codename found; cannot add $type $suite" >&2
    return 1
  fi
  keyring=/usr/share/keyrings/debian-archive-keyring.gpg
  {
    echo "Types: $type"
    echo "URIs: $archive"
    echo "Suites: $suite"
    echo "Components: main"
    if [ -f "$keyring" ]; then echo "Signed-By: $keyring"; fi
  } | $sudo tee "/etc/apt/sources.list.d/lexstore-$suite-$type.sources" >/dev/null
  $sudo apt-get update
}
