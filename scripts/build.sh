#!/usr/bin/env bash
# Builds into build/ (or build-asan/ with --sanitize) the targets named, or
# everything (programs, tests, benchmarks) when none is named.
#
#   scripts/build.sh [--sanitize] [TARGET...]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/bootstrap.sh"

dir="$root/build"
flags=(-DCMAKE_BUILD_TYPE=RelWithDebInfo)
if [ "${1:-}" = "--sanitize" ]; then
  dir="$root/build-asan"
  flags=(-DCMAKE_BUILD_TYPE=Debug -DKV_SANITIZE=ON)
  shift
fi
targets=()
for target in "$@"; do
  targets+=(--target "$target")
done

[ -f "$dir/CMakeCache.txt" ] || echo "Configuring $dir"
cmake -S "$root" -B "$dir" "${flags[@]}" >/dev/null
cmake --build "$dir" -j "$(nproc)" "${targets[@]}"
