#!/usr/bin/env bash
# Sets the machine up, builds everything and runs every test: unit tests of each layer, the runner
# scripts that play the real scenes, and a build of the benchmarks.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
preset=${1:-release}
cmake --preset "$preset" >/dev/null
cmake --build --preset "$preset"
ctest --preset "$preset"
