#!/usr/bin/env bash
# Writes the README's window screenshots (docs/window-*.png) from the runner scripts in
# docs/shots/: each played in a 1280x720 window under xvfb-run (Mesa's software OpenGL), in a
# fresh data folder, with the settings file beside it or the ads off.
#   scripts/screenshots.sh [--no-build]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
if [ "${1:-}" != --no-build ]; then
  "$root/scripts/setup.sh"
  cmake --preset release >/dev/null
  cmake --build --preset release --target cheetah
fi
exe=$root/build/release/cheetah
for script in "$root"/docs/shots/*.script; do
  settings=${script%.script}.settings.json
  [ -f "$settings" ] || settings=$root/settings/ads-off.json
  data=$(mktemp -d)
  # No sound device is needed for a picture.
  (cd "$root/docs" && SDL_AUDIODRIVER=dummy xvfb-run -a -s "-screen 0 1280x800x24" "$exe" --window \
     --window-size 1280x720 --seed 1 --data-dir "$data" --settings "$settings" --script "$script")
  rm -rf "$data"
  echo "screenshots: $(basename "$script") played"
done
