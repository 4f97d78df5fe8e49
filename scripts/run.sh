#!/usr/bin/env bash
# Builds the three programs (not the tests) and starts KVMENU on the demo drives.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build"
"$root/scripts/build.sh" programs
"$root/scripts/demo-drives.sh" "$build/demo"
demo="$build/demo"
cd "$demo/C"
KV_DRIVES="C=$demo/C;A=floppy:1.44M:$demo/A;B=floppy:1.2M:$demo/B" exec "$build/kvmenu"
