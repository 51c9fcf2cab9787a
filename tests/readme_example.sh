#!/usr/bin/env bash
# Plays the README's example script as a new user would copy it, so the example stays true.
set -euo pipefail
exe=$1
readme=$2
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
awk '/^An example/ {f = 1; next}
     f && /^    / {sub(/^    /, ""); print; got = 1; next}
     f && got && !/^$/ {exit}' "$readme" > "$dir/example.script"
[ -s "$dir/example.script" ] || { echo "$readme: no example script found" >&2; exit 1; }
exec "$(dirname "${BASH_SOURCE[0]}")/run_script.sh" "$exe" "$dir/example.script"
