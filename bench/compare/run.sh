#!/usr/bin/env bash
# The frame of N behaviours, each with a one-line per-frame update, in this engine and in a mature
# open engine's headless build (Debian's godot3-server), on the same machine in one run.
#
#   bench/compare/run.sh [N ...]    N: 1000, 10000 (the default) or 100000
#
# It builds the release preset's benchmarks first. This engine's figure is the cheetah_bench
# frame BM_UpdateDispatch/N (median of 5 repetitions); the peer's is the mean frame over 300
# frames after 60 to settle, measured by the project in bench/compare/peer/ (one scene whose root
# puts N nodes under it, each with a one-line `_process`), median of 5 runs. Each N ends with the
# ratio, the peer's frame over this engine's; the last line is the last N's ratio. Without the
# peer installed the script says so and stops with exit 0. It is not part of the test command:
# its figures depend on the machine and its load.
set -euo pipefail
cd "$(dirname "$0")/../.."
counts=("$@")
[ ${#counts[@]} -gt 0 ] || counts=(10000)
for n in "${counts[@]}"; do
  case "$n" in
    1000 | 10000 | 100000) ;;
    *) echo "usage: $0 [N ...], N one of 1000, 10000, 100000" >&2; exit 2 ;;
  esac
done
peer=$(command -v godot3-server || true)
if [ -z "$peer" ]; then
  echo "compare: the peer engine (godot3-server) is not installed; skipped (apt-get install godot3-server)"
  exit 0
fi
cmake --preset release >/dev/null
cmake --build --preset release --target cheetah_bench >/dev/null

median() { sort -g | awk '{ v[NR] = $1 } END { if (NR) print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

# A copy of the project, so that the peer's runs leave nothing behind in the repository.
project=$(mktemp -d)
trap 'rm -rf "$project"' EXIT
cp -r bench/compare/peer/. "$project/"

for n in "${counts[@]}"; do
  # CSV rows: name,iterations,real_time,cpu_time,time_unit,...; the median row, in microseconds.
  ours=$(build/release/cheetah_bench --benchmark_filter="^BM_UpdateDispatch/$n\$" \
           --benchmark_repetitions=5 --benchmark_report_aggregates_only=true \
           --benchmark_format=csv 2>/dev/null |
         awk -F, '$1 ~ /_median"?$/ { f = ($5 ~ /ns/) ? 0.001 : ($5 ~ /ms/) ? 1000 : 1; print $3 * f }')
  [ -n "$ours" ] || { echo "compare: no figure from cheetah_bench for $n behaviours" >&2; exit 1; }
  theirs=$(for i in 1 2 3 4 5; do
             "$peer" --path "$project" --fixed-fps 60 "--nodes=$n" 2>/dev/null |
               awk '/^frame_us / { print $2 }'
           done | median)
  [ -n "$theirs" ] || { echo "compare: no figure from the peer for $n nodes" >&2; exit 1; }
  awk -v n="$n" -v ours="$ours" -v theirs="$theirs" 'BEGIN {
    printf "this engine: %.2f us a frame for %d updates (%.2f ns each)\n", ours, n, ours * 1000 / n
    printf "peer engine: %.2f us a frame for %d updates (%.2f ns each)\n", theirs, n, theirs * 1000 / n
    printf "ratio at %d: %.1fx\n", n, theirs / ours
  }'
done
