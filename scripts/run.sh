#!/usr/bin/env bash
# Builds KVMENU and starts it on the demo drives.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/build.sh" >/dev/null
build="$root/build"
if [ ! -x "$build/kvmenu" ]; then
  echo "KVMENU is not built yet" >&2
  exit 1
fi
"$root/scripts/demo-drives.sh" "$build/demo"
demo="$build/demo"
cd "$demo/C"
KV_DRIVES="C=$demo/C;A=floppy:1.44M:$demo/A;B=floppy:1.2M:$demo/B" exec "$build/kvmenu"
