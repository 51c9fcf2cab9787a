#!/usr/bin/env bash
# Runs one runner script headless against a fresh data folder, so scripts never see each other's saves.
# A settings file next to the script (same name, .settings.json instead of .script) is passed along.
set -euo pipefail
exe=$1
script=$2
data=$(mktemp -d)
trap 'rm -rf "$data"' EXIT
settings=("${script%.script}.settings.json")
if [ -f "${settings[0]}" ]; then settings=(--settings "${settings[0]}"); else settings=(); fi
"$exe" --headless --data-dir "$data" --seed 1 "${settings[@]}" --script "$script"
