#!/usr/bin/env bash
# The window front end lives in a module beside the executable: a run that opens no window maps
# none of its libraries, and an executable without the module falls back or stops as a window that
# fails to open does. Usage: window_module_test.sh CHEETAH_EXE
set -euo pipefail
exe=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
printf 'frames 1\n' >"$work/one.script"

# Headless, script and terminal-less runs: the loader's own record of every library it maps.
LD_DEBUG=libs "$exe" --headless --data-dir "$work/d1" --script "$work/one.script" \
  >/dev/null 2>"$work/libs" || fail "the headless run failed"
grep -q 'calling init' "$work/libs" || fail "LD_DEBUG recorded nothing to check"
if grep -iE 'file=[^ ]*(sdl|libgl|libegl|espeak|cheetah_window)' "$work/libs"; then
  fail "a headless run mapped the window front end's libraries"
fi

# The executable alone in a folder, without its module.
mkdir "$work/alone"
cp "$exe" "$work/alone/"
alone=$work/alone/$(basename "$exe")
cases=(
  # options | the one line it must print | what it must not print
  "--window --max-seconds 1|cheetah: cannot load the window front end: .*libcheetah_window.so|"
  # A display named but no module: the terminal's own refusal (no terminal here) shows the fall-back.
  "--max-seconds 1|cheetah: the game plays in a terminal|window"
)
for c in "${cases[@]}"; do
  IFS='|' read -r opts want unwanted <<<"$c"
  rc=0
  # shellcheck disable=SC2086
  DISPLAY=:99 "$alone" $opts --data-dir "$work/d2" </dev/null >/dev/null 2>"$work/err" || rc=$?
  [ "$rc" = 2 ] || fail "$opts: exit $rc, not 2"
  [ "$(wc -l <"$work/err")" = 1 ] || fail "$opts: not one message: $(cat "$work/err")"
  grep -qE "^$want" "$work/err" || fail "$opts: unexpected message: $(cat "$work/err")"
  if [ -n "$unwanted" ] && grep -q "$unwanted" "$work/err"; then
    fail "$opts: $(cat "$work/err")"
  fi
done
echo "window module: ok"
