#!/usr/bin/env bash
# Installs what the build needs when it is missing (apt-get when root).
# Once all of it has been found, later builds skip the check until the list
# of packages changes (or build/ is removed).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

packages=(cmake g++ make pkg-config libgtest-dev libbenchmark-dev libpng-dev libncurses-dev tmux mtools dosfstools dpkg-dev libsdl2-dev xvfb xdotool)
stamp="$root/build/.packages-found"
if [ -f "$stamp" ] && [ "$(cat "$stamp")" = "${packages[*]}" ]; then
  exit 0
fi

missing=()
for package in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" || missing+=("$package")
done

if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}" >&2
  if [ "$(id -u)" -eq 0 ]; then
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -qq
    apt-get install -y -qq "${missing[@]}"
  elif command -v sudo >/dev/null; then
    sudo apt-get update -qq
    sudo apt-get install -y -qq "${missing[@]}"
  else
    echo "Please install: ${missing[*]}" >&2
    exit 1
  fi
fi
mkdir -p "$(dirname "$stamp")"
echo "${packages[*]}" >"$stamp"
