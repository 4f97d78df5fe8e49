#!/usr/bin/env bash
# Builds and runs every test: once plain, once under ASan and UBSan. Each
# test's line is folded into a count; failures print in full, with their
# output, and ctest's summary closes each run.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
jobs=$(nproc)
on_terminal=0
[ -t 1 ] && on_terminal=1

# Reads ctest's output: a count that updates in place on a terminal and
# otherwise is printed at each tenth of the tests.
progress() {
  awk -v variant="$1" -v on_terminal="$on_terminal" '
    function show(final) {
      line = sprintf("%s: %d/%d tests, %d failed, %d skipped", variant, done, total, failed, skipped)
      if (on_terminal) { printf "\r%s%s", line, final ? "\n" : ""; shown = !final }
      else if (final || done * 10 >= next_tenth * total) { print line; next_tenth = int(done * 10 / total) + 1 }
      fflush()
    }
    function interrupt() { if (shown) { printf "\n"; shown = 0 } }
    BEGIN { next_tenth = 1 }
    /^ *Start +[0-9]+: / { next }
    /^ *[0-9]+\/[0-9]+ +Test +#[0-9]+: / {
      split($1, counts, "/"); done++; total = counts[2]
      if ($0 ~ /Passed/) passed++
      else if ($0 ~ /Skipped|Not Run \(Disabled\)/) skipped++
      else { failed++; interrupt(); print }
      show(0)
      next
    }
    /^$/ && shown { next }
    { interrupt(); print }
    END { if (done) show(1) }
  '
}

for variant in plain sanitize; do
  if [ "$variant" = plain ]; then
    echo "== build (plain)"
    "$root/scripts/build.sh"
    dir="$root/build"
  else
    echo "== build (sanitize)"
    "$root/scripts/build.sh" --sanitize
    dir="$root/build-asan"
  fi
  echo "== tests ($variant)"
  ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    ctest --test-dir "$dir" --output-on-failure --no-tests=error -j "$jobs" | progress "$variant"
done
