#!/usr/bin/env bash
# A long random play under the address and undefined-behaviour sanitizers, outside CI: seeds play in
# parallel, each in a fresh data folder, until the random inputs they report add up to the total.
# Ends with its figures: inputs, hours of play, crashes and sanitizer reports. Exit 1 when any run
# crashed or the sanitizers reported anything; the logs of those runs are kept and named.
set -euo pipefail
cd "$(dirname "$0")/.."

usage() {
  cat <<'EOF'
usage: scripts/soak.sh [--inputs N] [--jobs J] [--seed FIRST] [--chunk S] [--no-build]
  --inputs N    random inputs in total, over every seed (default 1000000)
  --jobs J      seeds playing at once (default: the cores this process may use)
  --seed FIRST  the first seed; each further run takes the next (default 1)
  --chunk S     seconds of play a seed plays at most (default 3600)
  --no-build    play build/asan/cheetah as it is
EOF
}

inputs=1000000
jobs=$(nproc)
seed=1
chunk=3600
build=1
while [ $# -gt 0 ]; do
  case "$1" in
    --inputs) inputs=${2:?}; shift 2 ;;
    --jobs) jobs=${2:?}; shift 2 ;;
    --seed) seed=${2:?}; shift 2 ;;
    --chunk) chunk=${2:?}; shift 2 ;;
    --no-build) build=0; shift ;;
    -h | --help) usage; exit 0 ;;
    *) echo "soak: unknown option '$1'" >&2; usage >&2; exit 2 ;;
  esac
done
for n in "$inputs" "$jobs" "$seed" "$chunk"; do
  if ! [[ "$n" =~ ^[0-9]+$ ]] || [ "$n" -eq 0 ]; then
    echo "soak: '$n' is not a positive whole number" >&2
    exit 2
  fi
done

if [ "$build" = 1 ]; then
  cmake --preset asan >/dev/null
  cmake --build --preset asan >/dev/null
fi
exe=build/asan/cheetah
[ -x "$exe" ] || { echo "soak: $exe is not built" >&2; exit 2; }

work=$(mktemp -d)
kept=build/soak-logs
rm -rf "$kept"
mkdir -p "$kept"
cleanup() {
  # Only the runs this script started, by their own ids.
  local p
  for p in $(jobs -p); do kill "$p" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

# Inputs a second of play, as far as the finished runs tell; the first runs go by a guess.
rate=5
done_inputs=0
done_seconds=0
planned=0 # inputs the running seeds are expected to bring
runs=0
crashes=0
reports=0
declare -A expect=()

# Adds up a finished run: its summary line, its exit code and any sanitizer report in its log.
collect() {
  local s=$1 code
  code=$(cat "$work/$s.rc")
  local line
  line=$(grep -E '^cheetah: random play with seed [0-9]+: [0-9]+ inputs over' "$work/$s.err" | tail -n 1 || true)
  local n=0 secs=0
  if [ -n "$line" ]; then
    n=$(sed -E 's/.*: ([0-9]+) inputs over.*/\1/' <<<"$line")
    secs=$(sed -E 's/.* inputs over ([0-9.]+) s of play.*/\1/' <<<"$line")
  fi
  local found
  found=$(grep -c -E 'ERROR: (Address|Leak)Sanitizer|runtime error:|SUMMARY: (Address|UndefinedBehavior)Sanitizer' "$work/$s.err" || true)
  done_inputs=$((done_inputs + n))
  done_seconds=$(awk -v a="$done_seconds" -v b="$secs" 'BEGIN { printf "%.1f", a + b }')
  planned=$((planned - ${expect[$s]}))
  unset "expect[$s]"
  if [ "$done_seconds" != "0.0" ]; then
    rate=$(awk -v i="$done_inputs" -v t="$done_seconds" 'BEGIN { r = i / t; printf "%.3f", (r > 0.1 ? r : 0.1) }')
  fi
  if [ "$code" -ne 0 ] || [ "$found" -gt 0 ]; then
    [ "$code" -ne 0 ] && crashes=$((crashes + 1))
    reports=$((reports + found))
    cp "$work/$s.err" "$kept/seed-$s.log"
    echo "soak: seed $s ended with exit $code, $found sanitizer line(s): $kept/seed-$s.log" >&2
  fi
  rm -rf "$work/$s.data" "$work/$s.err" "$work/$s.rc"
}

start=$(date +%s)
running=()
while :; do
  want=$((inputs - done_inputs - planned))
  if [ "$want" -gt 0 ] && [ "${#running[@]}" -lt "$jobs" ]; then
    # As many seconds as the inputs still wanted need at the rate seen so far, a chunk at most.
    secs=$(awk -v w="$want" -v r="$rate" -v c="$chunk" 'BEGIN { s = int(w / r) + 1; print (s < c ? s : c) }')
    expect[$seed]=$(awk -v s="$secs" -v r="$rate" 'BEGIN { print int(s * r) }')
    planned=$((planned + ${expect[$seed]}))
    mkdir -p "$work/$seed.data"
    (
      code=0
      "$exe" --headless --monkey "$secs" --seed "$seed" --data-dir "$work/$seed.data" \
        >/dev/null 2>"$work/$seed.err" || code=$?
      echo "$code" >"$work/$seed.rc"
    ) &
    running+=("$seed")
    runs=$((runs + 1))
    seed=$((seed + 1))
    continue
  fi
  [ "${#running[@]}" -eq 0 ] && break
  wait -n || true
  still=()
  for s in "${running[@]}"; do
    if [ -f "$work/$s.rc" ]; then collect "$s"; else still+=("$s"); fi
  done
  running=("${still[@]+"${still[@]}"}")
done
wall=$(($(date +%s) - start))

hours=$(awk -v t="$done_seconds" 'BEGIN { printf "%.2f", t / 3600 }')
echo "soak: $runs runs over seeds $((seed - runs))..$((seed - 1)), $jobs at once, $wall s of wall time"
echo "soak: $done_inputs inputs, $hours game hours, $crashes crashes, $reports sanitizer reports"
if [ "$crashes" -ne 0 ] || [ "$reports" -ne 0 ]; then exit 1; fi
rmdir "$kept" 2>/dev/null || true
