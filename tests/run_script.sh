#!/usr/bin/env bash
# Runs one runner script headless against a fresh data folder, so scripts never see each other's saves.
# A settings file next to the script (same name, .settings.json instead of .script) is passed along,
# and so are the options in a .args file beside it. Report files next to it (.analytics.jsonl,
# .attribution.jsonl) hold the lines the run must have written to the data folder's reports.
# Words after the script's name are added to the game's own (scripts/speed.sh adds --verbose).
set -euo pipefail
exe=$1
script=$2
shift 2
data=$(mktemp -d)
trap 'rm -rf "$data"' EXIT
settings=("${script%.script}.settings.json")
# A script without its own settings plays with the ads switched off, as it was written for.
here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
if [ -f "${settings[0]}" ]; then settings=(--settings "${settings[0]}"); else settings=(--settings "$here/settings/ads-off.json"); fi
# Options next to the script (same name, .args), one word a line: a run at another frame rate, say.
args=()
if [ -f "${script%.script}.args" ]; then mapfile -t args < "${script%.script}.args"; fi
"$exe" --headless --data-dir "$data" --seed 1 "${settings[@]}" "${args[@]}" "$@" --script "$script"
for report in analytics attribution; do
  expected="${script%.script}.$report.jsonl"
  [ -f "$expected" ] || continue
  touch "$data/$report.jsonl"
  if ! diff -u --label "expected $report" --label "written $report" "$expected" "$data/$report.jsonl"; then
    echo "$script: the $report report differs from $expected" >&2
    exit 1
  fi
done
