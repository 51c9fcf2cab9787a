#!/usr/bin/env bash
# Plays the real executable in a real terminal (tmux) with a fresh data folder, reading the screen
# the way a player would (capture-pane) and answering with keys.
#   walk       consent by Tab and Enter, splash, menu, the panel chain into the open world by the
#              keys shown beside the buttons; pause and resume by P; a resize redraws at the new
#              size; Q and Y quit with exit 0
#   interrupt  Ctrl-C on the consent panel ends the run (130)
#   crash      a crash signal (SIGSEGV) ends the run (139)
# Every run must leave the terminal as it found it: normal screen, line editing and echo back on.
set -euo pipefail
exe=$1
case=${2:-walk}
command -v tmux >/dev/null || { echo "FAIL: tmux is not installed (scripts/setup.sh installs it)"; exit 1; }

work=$(mktemp -d)
sock="cheetah-terminal-test-$$-$RANDOM"
tm() { tmux -L "$sock" -f /dev/null "$@"; }
cleanup() {
    tm kill-server 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

screen() { tm capture-pane -p -t game 2>/dev/null || true; }
fail() {
    echo "FAIL: $*"
    echo "--- the screen:"
    screen
    exit 1
}

# Polls the screen until a line matches the extended regular expression, for up to TIMEOUT seconds.
# A full-screen ad that comes up meanwhile is closed, as a player would close it.
wait_for() {
    local pattern=$1 timeout=${2:-30}
    local end=$((SECONDS + timeout))
    while ((SECONDS < end)); do
        local now
        now=$(screen)
        if grep -Eq -- "$pattern" <<<"$now"; then return 0; fi
        if grep -q -- '+ AD -' <<<"$now" && grep -q 'C / Esc' <<<"$now"; then tm send-keys -t game c; fi
        sleep 0.1
    done
    fail "waited ${timeout}s for /$pattern/"
}

gone() {
    local pattern=$1 timeout=${2:-10}
    local end=$((SECONDS + timeout))
    while ((SECONDS < end)); do
        screen | grep -Eq -- "$pattern" || return 0
        sleep 0.1
    done
    fail "/$pattern/ still shown after ${timeout}s"
}

# Presses the hot key shown beside the button labelled LABEL.
press() {
    local label=$1 k
    k=$(screen | grep -oE "\[[0-9a-z]\] $label( |\||\$)" | head -n 1 | cut -c2)
    [ -n "$k" ] || fail "no hot key beside \"$label\""
    tm send-keys -t game "$k"
}

# The label of the highlighted (reverse video) button, read from the screen with its attributes.
highlighted() {
    tm capture-pane -e -p -t game 2>/dev/null |
        sed -n 's/.*\x1b\[\([0-9]*;\)*7m\[.\] \([^\x1b]*\).*/\2/p' | head -n 1 | sed 's/ *$//'
}

# Moves the highlight with Tab until it is on the button labelled LABEL, then clicks it with Enter.
tab_to() {
    local label=$1 before now
    before=$(highlighted)
    for _ in 1 2 3 4 5 6 7 8 9 10; do
        tm send-keys -t game Tab
        local end=$((SECONDS + 5))
        while now=$(highlighted) && [ "$now" = "$before" ] && ((SECONDS < end)); do sleep 0.05; done
        [ "$now" = "$before" ] && fail "Tab did not move the highlight"
        if [ "$now" = "$label" ]; then
            tm send-keys -t game Enter
            return 0
        fi
        before=$now
    done
    fail "Tab never reached \"$label\""
}

start() {
    tm new-session -d -s game -x 80 -y 24 \
        "TERM=screen '$exe' --data-dir '$work/data' --seed 1; echo \"exit status \$?\"; stty -a; sleep 600"
}

# After the game: the shell's prompt screen (not the game's), and the terminal's settings restored.
check_restored() {
    local status=$1
    wait_for "^exit status $status\$" 20
    local settings
    settings=$(screen | tr ' ' '\n')
    grep -qx icanon <<<"$settings" || fail "line editing (icanon) was not restored"
    grep -qx echo <<<"$settings" || fail "echo was not restored"
    screen | grep -q 'Cheetah Family |' && fail "the game's screen is still shown"
    return 0
}

start
wait_for '^\+ Consent -'
wait_for 'Your privacy'

case $case in
walk)
    tab_to OK
    wait_for '^\+ Splash -'
    wait_for 'Grow from a cub'
    wait_for '\| mainmenu_cheetah \|' 30
    wait_for '\[[0-9a-z]\] Play'
    press Play
    wait_for 'Choose the weather'
    press Sunny
    wait_for 'Choose the difficulty'
    press Easy
    wait_for 'Choose a mode'
    press 'Open world'
    wait_for '^\+ Loading -'
    wait_for '\| Gameplay_cheetahopenworld \|' 30
    wait_for '\[F\] Attack \(hold\)'
    wait_for 'Sound: jungle_ambience'
    # The player stands in the middle of the map with its heading.
    screen | sed -n 12p | grep -q '\^' || fail "no player in the middle of the map"

    # Pause and resume through the game's own buttons.
    tm send-keys -t game p
    wait_for '\| PAUSED'
    wait_for '\[[0-9a-z]\] Resume'
    tm send-keys -t game p
    gone '\| PAUSED'

    # A larger terminal is filled at once: the help line offers zoom from 90 columns up.
    tm resize-window -t game -x 120 -y 40
    wait_for '\+/- zoom'
    [ "$(screen | wc -l)" -ge 39 ] || fail "the screen did not grow to 40 lines"
    # Too small a terminal says so, and the game comes back when it is large enough again.
    tm resize-window -t game -x 70 -y 20
    wait_for 'Make it at least 80x24'
    tm resize-window -t game -x 80 -y 24
    wait_for '\[F\] Attack \(hold\)'

    tm send-keys -t game q
    wait_for 'Quit the game\?'
    tm send-keys -t game n
    gone 'Quit the game\?'
    tm send-keys -t game q
    wait_for 'Quit the game\?'
    tm send-keys -t game y
    check_restored 0
    grep -q '"ConsentAd": 1' "$work/data/prefs.json" || fail "the consent was not stored"
    grep -q '"Mode": 0' "$work/data/prefs.json" || fail "the open-world mode was not stored"
    ;;
interrupt)
    tm send-keys -t game C-c
    check_restored 130
    ;;
crash)
    shell=$(tm display-message -p -t game '#{pane_pid}')
    game=$(pgrep -P "$shell" -x cheetah || true)
    [ -n "$game" ] || fail "cannot find the game's process"
    kill -SEGV "$game"
    check_restored 139
    ;;
*)
    echo "unknown case $case"
    exit 2
    ;;
esac
echo "ok: $case"
