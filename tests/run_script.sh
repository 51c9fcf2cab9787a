#!/usr/bin/env bash
# Runs one runner script headless against a fresh data folder, so scripts never see each other's saves.
set -euo pipefail
exe=$1
script=$2
data=$(mktemp -d)
trap 'rm -rf "$data"' EXIT
"$exe" --headless --data-dir "$data" --seed 1 --script "$script"
