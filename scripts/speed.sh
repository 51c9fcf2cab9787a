#!/usr/bin/env bash
# The whole game's speed on this machine, from the release build: the story scripts' play against
# the wall time they took headless, start-up to the first frame, the peak memory of a long random
# play over every scene, and the open world's frame from cheetah_bench. Figures depend on the
# machine and its load, so this is not part of the test command.
set -euo pipefail
cd "$(dirname "$0")/.."

build=1
[ "${1:-}" = --no-build ] && build=0
if [ "$build" = 1 ]; then
  cmake --preset release >/dev/null
  cmake --build --preset release >/dev/null
fi
exe=build/release/cheetah
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

now() { date +%s.%N; }

# Plays one script as ctest plays it (tests/run_script.sh: a fresh folder, seed 1, its settings
# or the ads switched off, its options, its reports checked) and prints "GAME_SECONDS WALL_SECONDS".
play() {
  local script=$1 t0 t1 game
  t0=$(now)
  tests/run_script.sh "$exe" "$script" --verbose >/dev/null 2>"$work/err" || {
    echo "speed: $script failed" >&2
    tail -n 3 "$work/err" >&2
    exit 1
  }
  t1=$(now)
  game=$(grep -E '^cheetah: the script played ' "$work/err" | tail -n 1 | sed -E 's/.* frames, ([0-9.e+]+) s$/\1/')
  echo "$game $(awk -v a="$t0" -v b="$t1" 'BEGIN { printf "%.6f", b - a }')"
}

# Start-up: the process started, the start scene built, one frame stepped, the process gone. The
# median of 21 runs.
printf 'frames 1\n' >"$work/one.script"
times=()
for _ in $(seq 21); do
  data=$(mktemp -d -p "$work")
  t0=$(now)
  "$exe" --headless --data-dir "$data" --script "$work/one.script" >/dev/null
  t1=$(now)
  times+=("$(awk -v a="$t0" -v b="$t1" 'BEGIN { printf "%.6f", (b - a) * 1000 }')")
  rm -rf "$data"
done
median=$(printf '%s\n' "${times[@]}" | sort -g | sed -n 11p)
echo "start-up: $median ms from the process start to the end of the first frame and exit (median of 21)"

# What a headless run maps: the loader's own record of the libraries it loads. The window front
# end is a module loaded only for a window, so none of SDL, OpenGL or espeak may be among them.
data=$(mktemp -d -p "$work")
LD_DEBUG=libs "$exe" --headless --data-dir "$data" --script "$work/one.script" >/dev/null 2>"$work/libs"
echo "libraries: $(grep -c 'calling init:' "$work/libs") loaded by a headless run"
if grep -iE 'file=[^ ]*(sdl|libgl|libegl|espeak|cheetah_window)' "$work/libs" >&2; then
  echo "speed: a headless run loaded the window front end's libraries" >&2
  exit 1
fi

# The play of every script in a folder against the wall time it took, start-up included, and
# with the start-up measured above taken out.
speed() {
  local dir=$1 game=0 wall=0 count=0 script g w
  for script in "$dir"/*.script; do
    read -r g w < <(play "$script")
    game=$(awk -v a="$game" -v b="$g" 'BEGIN { printf "%.3f", a + b }')
    wall=$(awk -v a="$wall" -v b="$w" 'BEGIN { printf "%.6f", a + b }')
    count=$((count + 1))
  done
  echo "$dir: $count scripts, $game s of play in $wall s of wall time:" \
    "$(awk -v g="$game" -v w="$wall" 'BEGIN { printf "%.0f", g / w }')x real time," \
    "$(awk -v g="$game" -v w="$wall" -v n="$count" -v u="$median" \
      'BEGIN { printf "%.0f", g / (w - n * u / 1000) }')x without the start-ups"
}
speed tests/scripts/story
speed tests/scripts/journey

# Peak resident memory of one run: "WHAT COMMAND...", the largest process it waited for.
peak() {
  local what=$1
  shift
  /usr/bin/time -v "$@" 2>"$work/time" >/dev/null || {
    echo "speed: $what failed" >&2
    grep -v '^\s' "$work/time" | tail -n 3 >&2
    exit 1
  }
  grep -E '^cheetah: random play' "$work/time" || true
  echo "memory: $(sed -nE 's/.*Maximum resident set size \(kbytes\): ([0-9]+)/\1/p' "$work/time") kB peak resident for $what"
}
if [ -x /usr/bin/time ]; then
  # The new player's journey and the open-world hunt as ctest plays them, and an hour of random
  # play in a fresh data folder, which starts and plays every scene many times over.
  peak "the journey" tests/run_script.sh "$exe" tests/scripts/journey/new_player.script
  data=$(mktemp -d -p "$work")
  peak "an hour of random play" "$exe" --headless --data-dir "$data" --monkey 3600 --seed 7
  peak "the open-world hunt script" tests/run_script.sh "$exe" tests/scripts/openworld/hunt_prey.script
else
  echo "memory: not measured (/usr/bin/time is not installed: apt-get install time)"
fi

if [ -x build/release/cheetah_bench ]; then
  build/release/cheetah_bench --benchmark_filter='BM_OpenWorldFrame' --benchmark_repetitions=5 \
    --benchmark_report_aggregates_only=true 2>/dev/null | grep -E 'BM_OpenWorldFrame.*(median|mean)'
fi
