#!/bin/sh
# The Debian package of the build, unpacked: the programs, their manual pages
# and the README, with the libraries they need declared, and programs that run
# from where the package put them.
set -eu
build=$1 version=$2
fail() { echo "FAIL: $*" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cpack --config "$build/CPackConfig.cmake" -G DEB -B "$work/out" >"$work/cpack.log" 2>&1 ||
  { cat "$work/cpack.log" >&2; fail "cpack -G DEB"; }
deb=$(ls "$work"/out/*.deb)
dpkg-deb -x "$deb" "$work/root"
root=$work/root/usr

[ "$(dpkg-deb -f "$deb" Version)" = "$version" ] || fail "package version"
dpkg-deb -f "$deb" Depends | grep -q libpng || fail "no libpng in Depends: $(dpkg-deb -f "$deb" Depends)"
[ -f "$root/share/doc/kvmenu/README.md" ] || fail "no README"
for program in kvmenu kvtally kvcommand; do
  [ -f "$root/share/man/man1/$program.1" ] || fail "no manual page $program.1"
  out=$("$root/bin/$program" --version) || fail "$program --version: status $?"
  [ "$out" = "$program $version" ] || fail "$program --version printed: $out"
done
"$root/bin/kvmenu" --help | grep -qF "$root/share/doc/kvmenu/README.md" ||
  fail "the packaged kvmenu does not point at its packaged README"
