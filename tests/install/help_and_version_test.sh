#!/bin/sh
# --help and --version of the programs in the build tree, answered on the
# host's standard output without a machine; any other command line stays the
# program's own.
set -eu
build=$1 version=$2 readme=$3
fail() { echo "FAIL: $*" >&2; exit 1; }

for program in kvmenu kvtally kvcommand; do
  out=$("$build/$program" --version) || fail "$program --version: status $?"
  [ "$out" = "$program $version" ] || fail "$program --version printed: $out"
  help=$("$build/$program" --help) || fail "$program --help: status $?"
  for text in "Usage: $program" KV_DRIVES KV_KEYS KV_MOUSE KV_SCREEN_DUMP "man $program" "$readme"; do
    printf '%s\n' "$help" | grep -qF -- "$text" || fail "$program --help lacks '$text'"
  done
done

# The options answer before the machine is made: a drive map it would refuse
# (status 2) is never read.
KV_DRIVES=";" "$build/kvmenu" --version >/dev/null || fail "kvmenu --version read the drive map"

# With more than the option, the command line is the program's: kvcommand
# runs "--help" as a command line, headless (an empty key script).
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
status=0
(cd "$work" && KV_KEYS= KV_DRIVES="C=$work" KV_SCREEN_DUMP="$work" \
  "$build/kvcommand" /C --help >/dev/null 2>&1) || status=$?
[ "$status" = 1 ] || fail "kvcommand /C --help ended with $status, not 1 (Bad command)"
grep -q "Bad command or file name" "$work/final.txt" || fail "kvcommand /C --help showed no 'Bad command'"
