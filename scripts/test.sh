#!/usr/bin/env bash
# Builds and runs every test: once plain, once under ASan and UBSan.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
jobs=$(nproc)

for variant in plain sanitize; do
  if [ "$variant" = plain ]; then
    "$root/scripts/build.sh" >/dev/null
    dir="$root/build"
  else
    "$root/scripts/build.sh" --sanitize >/dev/null
    dir="$root/build-asan"
  fi
  echo "== tests ($variant)"
  ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    ctest --test-dir "$dir" --output-on-failure --no-tests=error -j "$jobs"
done
