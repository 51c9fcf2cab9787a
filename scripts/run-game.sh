#!/usr/bin/env bash
# Sets the machine up, builds the game and runs it; arguments go to the game (see --help).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
cmake --preset release >/dev/null
cmake --build --preset release --target cheetah
exec build/release/cheetah "$@"
