#!/usr/bin/env bash
# CPU per selection move: KVMENU's directory list against Midnight Commander's
# panel, side by side in one tmux server, each sent the same Down keys at the
# same pace, CPU read before and after from /proc/PID/task/*/schedstat (the
# time on a CPU of every thread of the program's process, in nanoseconds).
#
#   bench/selection_cpu.sh [BUILD_DIR] [KEYS] [KEYS_PER_SECOND] [ROWS]
set -euo pipefail
build=$(cd "${1:-build}" && pwd)
keys=${2:-200}
rate=${3:-30}
rows=${4:-30}
command -v mc >/dev/null || { echo "mc is not installed" >&2; exit 1; }
work=$(mktemp -d /tmp/kvselect.XXXXXX)
socket=$work/tmux
trap 'tmux -S "$socket" kill-server 2>/dev/null || true; rm -rf "$work"' EXIT

# The same directories for both: more than either list can run to the end of.
mkdir -p "$work/C" "$work/A" "$work/home"
for i in $(seq -w 1 "$((keys + 20))"); do mkdir "$work/C/D$i"; done

tmux -S "$socket" -f /dev/null new-session -d -x 80 -y "$rows" -s kv \
  "cd '$work/C' && KV_DRIVES='C=$work/C;A=floppy:1.44M:$work/A' exec '$build/kvmenu'"
tmux -S "$socket" new-session -d -x 80 -y "$rows" -s mc \
  "cd '$work/C' && HOME='$work/home' exec mc --nosubshell --nomouse"
sleep 2
pid_of() { tmux -S "$socket" display -p -t "$1" '#{pane_pid}'; }
kv=$(pid_of kv)
mcpid=$(pid_of mc)
# KVMENU: File Dir, which opens on the directory list.
tmux -S "$socket" send-keys -t kv 4
sleep 2

cpu_ns() { cat /proc/"$1"/task/*/schedstat | awk '{ sum += $1 } END { print sum }'; }
kv_before=$(cpu_ns "$kv")
mc_before=$(cpu_ns "$mcpid")
pause=$(awk "BEGIN { print 1 / $rate }")
for _ in $(seq "$keys"); do
  tmux -S "$socket" send-keys -t kv Down
  tmux -S "$socket" send-keys -t mc Down
  sleep "$pause"
done
sleep 1
kv_after=$(cpu_ns "$kv")
mc_after=$(cpu_ns "$mcpid")
per_key() { awk "BEGIN { printf \"%.3f\", ($2 - $1) / 1e6 / $keys }"; }
echo "keys: $keys Down at $rate/s, 80x$rows"
echo "kvmenu: $(per_key "$kv_before" "$kv_after") ms CPU per key"
echo "mc:     $(per_key "$mc_before" "$mc_after") ms CPU per key"
echo "kvmenu list:"; tmux -S "$socket" capture-pane -p -t kv | sed -n 17,29p
