#!/usr/bin/env bash
# The Debian package as CPack makes it from the build folder: Debian's own
# checker (lintian) finds nothing in it, its desktop entry, AppStream
# metainfo and manual pages are valid, the files it installs, its run-time
# dependencies, and the game starting from where the package puts it.
# usage: check_package.sh SOURCE_DIR BUILD_DIR [released | sanitized]
# A sanitized build is not fortified (the sanitizers stand in for it), so
# there lintian's one note of that is no finding.
set -euo pipefail
source_dir=$1
build_dir=$2
kind=${3:-released}
for tool in cpack dpkg-deb desktop-file-validate appstreamcli man lintian; do
  if ! command -v "$tool" > /dev/null; then
    echo "$tool is not installed"
    exit 77  # skipped
  fi
done
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
fail() {
  echo "FAILED: $*" >&2
  exit 1
}

desktop-file-validate "$source_dir/packaging/voidskimmer.desktop" || fail "the desktop entry"
appstreamcli validate --no-net "$source_dir/packaging/voidskimmer.metainfo.xml" ||
  fail "the metainfo"
for page in voidskimmer.6 voidskimmer-replay.6; do
  warnings=$(man --warnings -l "$source_dir/packaging/$page" 2>&1 > /dev/null)
  [ -z "$warnings" ] || fail "the manual page $page: $warnings"
done

(cd "$build_dir" && cpack -G DEB -B "$scratch/out" > "$scratch/cpack.log" 2>&1) ||
  { cat "$scratch/cpack.log"; fail "cpack"; }
deb=$(ls "$scratch"/out/voidskimmer_*_*.deb)
[ -f "$deb" ] || fail "no voidskimmer_VERSION_ARCH.deb"

# Every tag lintian has, its informational ones included (it says so on
# standard error when run as root, which is no finding).
suppress=()
if [ "$kind" = sanitized ]; then suppress=(--suppress-tags hardening-no-fortify-functions); fi
if ! findings=$(lintian --info --display-info "${suppress[@]}" --fail-on error,warning,info "$deb" 2>&1); then
  grep -v '^running with root privileges' <<< "$findings" >&2
  fail "lintian"
fi

contents=$(dpkg-deb -c "$deb")
for file in ./usr/games/voidskimmer ./usr/games/voidskimmer-replay \
  ./usr/libexec/voidskimmer/voidskimmer \
  ./usr/share/voidskimmer/vskim.vsk ./usr/share/applications/voidskimmer.desktop \
  ./usr/share/icons/hicolor/128x128/apps/voidskimmer.png \
  ./usr/share/metainfo/org.voidskimmer.Voidskimmer.metainfo.xml \
  ./usr/share/man/man6/voidskimmer.6.gz ./usr/share/man/man6/voidskimmer-replay.6.gz \
  ./usr/share/doc/voidskimmer/copyright ./usr/share/doc/voidskimmer/changelog.gz; do
  grep -q " $file\$" <<< "$contents" || fail "the package lacks $file"
done
depends=$(dpkg-deb -f "$deb" Depends)
libraries=(libsdl2-2.0-0 libpng16-16 libc6)
# The X11 library only where the game was built with it.
if grep -qs '^VS_X11:BOOL=ON' "$build_dir/CMakeCache.txt"; then libraries+=(libx11-6); fi
for library in "${libraries[@]}"; do
  grep -q "$library" <<< "$depends" || fail "Depends lacks $library: $depends"
done
[ "$(dpkg-deb -f "$deb" Section)" = games ] || fail "not in the games section"
# The long description keeps its lines as written (a list in CMake would
# join them with ';').
description=$(dpkg-deb -f "$deb" Description)
grep -q '^ and shoot them to pieces' <<< "$description" ||
  fail "the long description is mangled: $description"

# Unpacked anywhere, the launcher finds the game and its picture.
dpkg-deb -x "$deb" "$scratch/root"
# The desktop entry starts the launcher by its whole path (/usr/games is not
# on root's PATH), and says so validly.
entry="$scratch/root/usr/share/applications/voidskimmer.desktop"
desktop-file-validate "$entry" || fail "the installed desktop entry"
grep -qx 'Exec=/usr/games/voidskimmer' "$entry" || fail "the desktop entry starts: $(grep Exec "$entry")"
# The copyright file names the licences of what the package holds.
licences=$(grep '^License:' "$scratch/root/usr/share/doc/voidskimmer/copyright" | sort -u | tr '\n' ' ')
[ "$licences" = "License: GPL-2 License: MIT License: MIT and GPL-2 " ] ||
  fail "the copyright file's licences: $licences"
version=$("$scratch/root/usr/games/voidskimmer" --version)
[ "$version" = "voidskimmer 1.0" ] || fail "--version said: $version"
[ -s "$scratch/root/usr/share/voidskimmer/vskim.vsk" ] || fail "an empty title picture"
# So does it started through a link to it or to its folder, or by name from
# its folder.
ln -s "$scratch/root/usr/games/voidskimmer" "$scratch/linked-launcher"
ln -s "$scratch/root/usr/games" "$scratch/linked-folder"
for start in "$scratch/linked-launcher" "$scratch/linked-folder/voidskimmer"; do
  version=$("$start" --version) || fail "started as $start"
  [ "$version" = "voidskimmer 1.0" ] || fail "started as $start, --version said: $version"
done
version=$(cd "$scratch/root/usr/games" && sh voidskimmer --version) || fail "started by name"
[ "$version" = "voidskimmer 1.0" ] || fail "started by name, --version said: $version"
# The unpacked runner, started in any folder, finds the unpacked picture
# and verifies a run with it.
mkdir "$scratch/elsewhere"
printf '# voidskimmer run\n# start-tick 786520\n# outcome closed score 0 ticks 195\n' > "$scratch/elsewhere/run.run"
verdict=$(cd "$scratch/elsewhere" && "$scratch/root/usr/games/voidskimmer-replay" --keys run.run) ||
  fail "the runner elsewhere: $verdict"
grep -q '^replayed exactly: ' <<< "$verdict" || fail "the runner elsewhere said: $verdict"
echo "package $(basename "$deb") checked"
