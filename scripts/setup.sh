#!/usr/bin/env bash
# Installs the Debian packages the project builds with. Safe to run again: it only asks apt for what
# is missing, so a machine that has everything pays a dpkg query and nothing more.
set -euo pipefail

packages=(
  g++ cmake ninja-build
  libgtest-dev libgmock-dev libbenchmark-dev
  nlohmann-json3-dev libglm-dev librecast-dev libncurses-dev
  tmux
  pkg-config libsdl2-dev libsdl2-ttf-dev fonts-dejavu-core libgl-dev libgl1-mesa-dri
  xvfb xauth libespeak-ng-dev zlib1g-dev
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

as_root=()
if [ "$(id -u)" -ne 0 ]; then
  # A minimal Debian has no sudo; say what to do rather than fail on a missing command.
  if ! command -v sudo >/dev/null; then
    echo "scripts/setup.sh: installing the missing packages needs root and sudo is not" \
      "installed: run it as root, or have root run: apt-get install ${missing[*]}" >&2
    exit 1
  fi
  as_root=(sudo)
fi

echo "Installing: ${missing[*]}"
"${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -qq
"${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}"
