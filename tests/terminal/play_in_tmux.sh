#!/usr/bin/env bash
# Plays the real executable in a real terminal (tmux) with a fresh data folder, reading the screen
# the way a player would (capture-pane) and answering with keys.
#   walk       consent by Tab and Enter, splash, menu, the panel chain into the open world by the
#              keys shown beside the buttons; pause and resume by P; a resize redraws at the new
#              size; Q and Y quit with exit 0
#   story      from the menu (the race level opened in the stored data): the exit question covers
#              Play; a link without an opener says so; keys typed in one burst land as when typed slowly; the Quit box holds the
#              clock; each direction key held for 3 s keeps the map's orientation and walks the
#              player that way on screen; P then P under "Level failed" leaves the game paused
#   overlays   in the menu (consent given in the stored data): the backtick key shows the frame
#              time, the frame rate and the statistics the terminal counts (no vertices), and
#              hides them again
#   interrupt  Ctrl-C on the consent panel ends the run (130)
#   crash      a crash signal (SIGSEGV) ends the run (139)
# Every run must leave the terminal as it found it: normal screen, line editing and echo back on.
set -euo pipefail
exe=$1
case=${2:-walk}
# The game is played with its ads switched off: these runs are about the terminal, and a first
# app-open ad would cover the consent panel the walk starts from.
repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
command -v tmux >/dev/null || { echo "FAIL: tmux is not installed (scripts/setup.sh installs it)"; exit 1; }

work=$(mktemp -d)
sock="cheetah-terminal-test-$$-$RANDOM"
# The pane's shell is this bash, whatever the user's login shell: a dash pane (Debian's default for
# a new user) dies of the Ctrl-C meant for the game instead of printing the game's exit status.
tm() { SHELL=$BASH tmux -L "$sock" -f /dev/null "$@"; }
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

# The hot key shown beside the button labelled LABEL.
key_of() {
    local label=$1 k
    k=$(screen | grep -oE "\[[0-9a-z]\] $label( |\||\$)" | head -n 1 | cut -c2)
    [ -n "$k" ] || fail "no hot key beside \"$label\""
    echo "$k"
}

# Presses the hot key shown beside the button labelled LABEL.
press() {
    local k
    k=$(key_of "$1") || exit 1
    tm send-keys -t game "$k"
}

# Seconds on the level's clock ("Clock: 01:26 / 07:00").
clock_seconds() {
    local c
    c=$(screen | grep -oE 'Clock: [0-9]+:[0-9]+' | head -n 1 | cut -d' ' -f2)
    [ -n "$c" ] || fail "no clock on screen"
    echo $((10#${c%%:*} * 60 + 10#${c##*:}))
}

# Where the goal lies from the player in the minimap box, as the map is turned: up, down, left or
# right (the larger of the two offsets). The box is the one titled Minimap.
goal_side() {
    screen | awk '
        /\+ Minimap -/ { top = NR; left = index($0, "+ Minimap -"); next }
        top && NR > top && substr($0, left, 1) == "|" {
            row = substr($0, left + 1)
            p = index(row, "@"); g = index(row, "*")
            if (p) { pr = NR; pc = p }
            if (g) { gr = NR; gc = g }
        }
        top && NR > top && substr($0, left, 1) == "+" { top = 0 }
        END {
            if (!pr || !gr) { print "none"; exit }
            dr = gr - pr; dc = (gc - pc) / 2
            if (dr * dr >= dc * dc) print (dr < 0 ? "up" : "down"); else print (dc < 0 ? "left" : "right")
        }'
}

# Holds a direction key for 3 s the way a terminal repeats it (every 50 ms). The map may turn at
# most once meanwhile (read from the goal's side in the minimap), and the player ends up heading
# that way on screen (its arrow in the middle of the map).
hold_direction() {
    local key=$1 arrow=$2 side last="" turns=0
    local end=$((SECONDS + 3))
    while ((SECONDS < end)); do
        tm send-keys -t game "$key"
        side=$(goal_side)
        if [ "$side" != none ]; then
            [ -n "$last" ] && [ "$side" != "$last" ] && turns=$((turns + 1))
            last=$side
        fi
        sleep 0.05
    done
    [ -n "$last" ] || fail "no goal and player in the minimap while holding $key"
    ((turns <= 1)) || fail "the map turned $turns times while $key was held"
    local mid
    mid=$(screen | sed -n 12p | cut -c41)
    [ "$mid" = "$arrow" ] || fail "holding $key, the player heads '$mid', not '$arrow'"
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

# ENV: more variables for the game alone (a PATH without a link opener, say).
start() {
    tm new-session -d -s game -x 80 -y 24 \
        "TERM=screen ${ENV:-} '$exe' --terminal --data-dir '$work/data' --settings '$repo/settings/ads-off.json' --seed 1; echo \"exit status \$?\"; stty -a; sleep 600"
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

if [ "$case" = story ]; then
    # A returning player who has reached the race (level 4: a short clock, lost if the player
    # does not run it).
    mkdir -p "$work/data"
    echo '{"ConsentAd": 1, "nowlevel": 3, "All_Unlocked_Levels": 3, "Coins": 0}' >"$work/data/prefs.json"
    # No program to open links: the player is told why the privacy page does not come up.
    ENV="PATH=$work/no-opener" start
elif [ "$case" = overlays ]; then
    mkdir -p "$work/data"
    echo '{"ConsentAd": 1}' >"$work/data/prefs.json"
    start
else
    start
    wait_for '^\+ Consent -'
    wait_for 'Your privacy'
fi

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
story)
    wait_for '\| mainmenu_cheetah \|' 60
    wait_for '\[[0-9a-z]\] Play'
    # The exit question covers the main panel: Play's key does nothing under it.
    play=$(key_of Play)
    press Exit
    wait_for 'Do you really want to leave'
    wait_for '\[ \] Play'
    tm send-keys -t game "$play"
    sleep 1
    screen | grep -q 'Choose the weather' && fail "Play opened the next panel under the exit question"
    press No
    gone 'Do you really want to leave'
    press 'Privacy policy'
    wait_for '! Cannot open the link: "xdg-open" is not installed'

    # Slowly into the level list, noting the keys; back out; then the same keys in one burst.
    keys=""
    for step in "Play:Choose the weather" "Sunny:Choose the difficulty" "Easy:Choose a mode" \
        "Story:Choose a level"; do
        k=$(key_of "${step%%:*}")
        keys+=$k
        tm send-keys -t game "$k"
        wait_for "${step#*:}"
    done
    back=$(key_of Back)
    tm send-keys -t game "$back$back$back$back"
    wait_for '\[[0-9a-z]\] Play'
    gone 'Choose a level'
    tm send-keys -t game "$keys"
    wait_for 'Choose a level'
    sleep 0.5
    screen | grep -q 'Choose a level' || fail "the burst did not land where the slow keys did"

    press 'Level 4'
    wait_for '\| Gameplay_cheetahfamily \|' 60
    wait_for 'Race with other cheetah'
    press OK
    wait_for '\[[0-9a-z]\] Skip'
    press Skip
    wait_for 'Clock: [0-9:]+ / 00:28'

    # The Quit box holds the game: the clock has not moved on when it goes.
    before=$(clock_seconds)
    tm send-keys -t game q
    wait_for 'Quit the game\?'
    sleep 4
    tm send-keys -t game n
    gone 'Quit the game\?'
    after=$(clock_seconds)
    # Whole seconds read around the box's coming and going: a loaded machine may add one.
    ((after - before <= 2)) || fail "the clock ran on under the Quit box ($before s to $after s)"

    hold_direction s v
    hold_direction d '>'
    hold_direction a '<'
    hold_direction w '^'

    # The race is lost on time or by the other cheetah; P, P under the panel does not resume.
    wait_for '\+ Level failed -' 60
    wait_for '\| PAUSED'
    tm send-keys -t game p
    sleep 0.5
    tm send-keys -t game p
    sleep 1
    screen | grep -q '| PAUSED' || fail "P, P resumed the game under the failure panel"
    screen | grep -q '+ Level failed -' || fail "the failure panel went"
    tm send-keys -t game q
    wait_for 'Quit the game\?'
    tm send-keys -t game y
    check_restored 0
    ;;
overlays)
    wait_for '\| mainmenu_cheetah \|' 60
    wait_for '\[[0-9a-z]\] Play'
    tm send-keys -t game '`'
    wait_for '^[0-9]+\.[0-9] ms \([0-9]+ fps\)'
    wait_for 'FPS: [0-9]+'
    wait_for 'Batches:[0-9]+'
    wait_for 'SetPass Calls: [0-9]+'
    wait_for 'Draw Calls: [1-9][0-9]*'
    screen | grep -q 'Vertices' && fail "the terminal offers a vertex count it cannot count"
    tm send-keys -t game '`'
    gone 'Draw Calls'
    gone 'FPS: '
    tm send-keys -t game q
    wait_for 'Quit the game\?'
    tm send-keys -t game y
    check_restored 0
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
