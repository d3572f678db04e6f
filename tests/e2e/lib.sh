# Helpers for end-to-end tests: a private Xvfb display and pixel probes.
# Sourced by the test scripts; not a test itself.

# Leaks inside the libraries under the window (D-Bus, GL, X) are not ours to fix: the program
# runs with leak checking on and these named exceptions.
LSAN_SUPPRESSIONS="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)/lsan.supp"
GL_DRIVER="/usr/lib/$(gcc -print-multiarch 2>/dev/null || true)/dri/swrast_dri.so"
[ -f "$GL_DRIVER" ] || GL_DRIVER=
E2E_DIR=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
E2E_NAME=$(basename "$0" .sh)
E2E_START=${EPOCHREALTIME//[!0-9]/}
# What a failing test saw is kept here, under the test's name.
E2E_KEEP=${E2E_KEEP:-$PWD/e2e-failures}
# The system's python starts at once; a python found first on PATH may be a slow wrapper.
PY=python3
[ -x /usr/bin/python3 ] && PY=/usr/bin/python3
# Scripts that import screen.py would leave its compiled copy in the source tree.
export PYTHONDONTWRITEBYTECODE=1

# Runs screen.py (see there); through the reader started by e2e_begin while it runs, which
# answers without a program's start-up, a good part of every look at the screen. The whole answer
# is read before any of it is printed: a reader of the output that stops early (head) must not
# leave the rest in the pipe for the next command.
screen() {
    if [ -n "${SCREEN_PID:-}" ] && kill -0 "$SCREEN_PID" 2>/dev/null; then
        local IFS=$'\t' line out=
        echo "$*" >&"$SCREEN_IN"
        while IFS= read -r line <&"$SCREEN_OUT"; do
            if [[ $line == $'\x1e'* ]]; then
                printf '%s' "$out"
                return "${line#$'\x1e'}"
            fi
            out+=$line$'\n'
        done
        return 1
    fi
    "$PY" -B -I -S "$E2E_DIR/screen.py" "$@"
}

# One screen reader for the test, on pipes of its own.
start_screen_reader() {
    mkfifo "$WORK/screen.in" "$WORK/screen.out"
    "$PY" -B -I -S "$E2E_DIR/screen.py" serve <"$WORK/screen.in" >"$WORK/screen.out" 2>"$WORK/screen.log" &
    SCREEN_PID=$!
    exec {SCREEN_IN}>"$WORK/screen.in" {SCREEN_OUT}<"$WORK/screen.out"
}

# Polls a condition: runs the command given (with its arguments) every tenth of a second until
# it succeeds, for at most E2E_WAIT seconds (90), or -t SECONDS. The command may set WAIT_SEEN
# to what it saw, for the message. On time out the test fails naming what it waited for, with
# the window's last look kept; with -q the call returns 1 instead, for a caller that then tries
# another way. The limits are generous: they are reached only by a fault, and a busy machine can
# make the program slow.
wait_until() {
    local limit=${E2E_WAIT:-90} quiet= what end
    while :; do
        case $1 in
            -t) limit=$2; shift 2 ;;
            -q) quiet=1; shift ;;
            *) break ;;
        esac
    done
    what=$1
    shift
    end=$((${EPOCHREALTIME//[!0-9]/} + limit * 1000000))
    WAIT_SEEN=
    while :; do
        "$@" && return 0
        ((${EPOCHREALTIME//[!0-9]/} < end)) || break
        sleep 0.1
    done
    [ -n "$quiet" ] && return 1
    fail "timed out after $limit s waiting for $what${WAIT_SEEN:+; last seen: $WAIT_SEEN}"
}

# One private X server; sets XVFB_PID and exports DISPLAY once it has served a client.
try_xvfb() {
    local n= _
    : >"$WORK/display"
    # Xvfb takes a free display itself and writes its number when it is ready: choosing one
    # here raced with other servers starting at the same moment. Without -noreset the server
    # resets whenever its last client leaves, and a reset drops every connection still being set
    # up: the program's own, when it opened the display just as one of our probes left.
    Xvfb -displayfd 3 -noreset -screen 0 1600x1000x24 -nolisten tcp 3>"$WORK/display" >"$WORK/xvfb.log" 2>&1 &
    XVFB_PID=$!
    for _ in $(seq 1 300); do
        # The number counts once its line is complete.
        if read -r n <"$WORK/display" && [[ $n =~ ^[0-9]+$ ]] && DISPLAY=":$n" xdpyinfo >/dev/null 2>&1; then
            export DISPLAY=":$n"
            return 0
        fi
        kill -0 "$XVFB_PID" 2>/dev/null || return 1
        sleep 0.1
    done
    return 1
}

# A server that never accepts a client is replaced once.
start_xvfb() {
    try_xvfb && return 0
    kill "$XVFB_PID" 2>/dev/null || true
    mv "$WORK/xvfb.log" "$WORK/xvfb-first.log"
    try_xvfb && return 0
    echo "could not start Xvfb" >&2
    cat "$WORK/xvfb-first.log" "$WORK/xvfb.log" >&2
    return 1
}

# A screenshot of a window (by default the program's, $wid) into a binary PPM (by default
# $WORK/shot.ppm).
shot() {
    local out=${1:-$WORK/shot.ppm} window=${2:-$wid}
    [ -n "$window" ] || return 1
    screen grab "$window" "$out" 2>/dev/null
}

# "r,g,b" of one pixel of a screenshot.
px() { screen px "$@"; }

# How many pixels of a rectangle (x y width height) of a screenshot are dark, as text on a page
# is.
dark_pixels() { screen dark "$@"; }

# Takes a screenshot and runs the command given on it: a condition for wait_until.
on_shot() { shot && "$@"; }

# Takes a screenshot and succeeds when more than n pixels of a rectangle (x y width height) are
# dark; leaves $WORK/shot.ppm. A condition for wait_until.
dark_over() {
    WAIT_SEEN=
    shot || return 1
    WAIT_SEEN="$(dark_pixels "$WORK/shot.ppm" "$2" "$3" "$4" "$5") dark pixels"
    [ "${WAIT_SEEN%% *}" -gt "$1" ]
}

# Takes a screenshot and succeeds when the pixel at x y has the colour (or with "not" after it,
# any other); leaves $WORK/shot.ppm. A condition for wait_until.
pixel_is() {
    shot || return 1
    WAIT_SEEN=$(px "$WORK/shot.ppm" "$1" "$2")
    if [ "${4:-}" = not ]; then [ "$WAIT_SEEN" != "$3" ]; else [ "$WAIT_SEEN" = "$3" ]; fi
}

# Moves the pointer over the canvas to x y and waits for a frame to have seen it there: the
# canvas marks the pointer on its top ruler in red. The ruler lies under the ribbon, whose
# height follows the tab and what it shows (the Object tab's control strip takes one row or more
# by what is selected): the mark is looked for along the
# pointer's column from y 60 to 180, as a run of at least 8 red pixels.
pointer_to() {
    xdotool mousemove --window "$wid" "$1" "$2"
    wait_until "the canvas to see the pointer at $1 $2" pointer_seen "$(($1 - 1))"
}

# Whether two columns from x, y 60 to 180, hold at least 8 pixels of the pointer mark's red (red
# well over green and blue).
pointer_seen() {
    shot || return 1
    WAIT_SEEN=$(screen red "$WORK/shot.ppm" "$1" 60 2 120)
    [ "${WAIT_SEEN% *}" -ge 8 ]
}

# A drag on the canvas in steps, each seen by a frame: frames may be slower than the pointer.
canvas_drag() {  # x0 y0 x1 y1
    pointer_to "$1" "$2"
    xdotool mousedown 1
    for i in 1 2 3 4 5 6; do
        pointer_to $(($1 + ($3 - $1) * i / 6)) $(($2 + ($4 - $2) * i / 6))
    done
    xdotool mouseup 1
}

# Puts the pointer at x y. The program learns of a pointer put somewhere only with the pointer's
# next device motion (xdotool's warps are none), so the last pixel is a relative move.
point_at() {
    xdotool mousemove --window "$wid" "$(($1 - 1))" "$2" mousemove_relative 1 0
}

# A double-click at x y edits the text frame there: the text ribbon opens, and the pixel at
# px py (a group button) shows the toggles' "on" colour. Two clicks that one frame takes in are
# one click to the program, so the double-click is given again until it is seen.
edit_text_frame() {  # x y px py
    for _ in $(seq 1 20); do
        xdotool mousemove --window "$wid" "$1" "$2" click --repeat 2 --delay 60 1
        wait_until -q -t 6 "the frame to be edited" pixel_is "$3" "$4" 15,135,250 && return 0
    done
    fail "the frame was not edited"
}

# Keeps the window's last look beside the screenshots a test took ($WORK/screens), under
# $E2E_KEEP/<test>/.
keep_screens() {
    [ -n "${wid:-}" ] && mkdir -p "$WORK/screens" && shot "$WORK/screens/failed.png" || true
    [ -d "$WORK/screens" ] || return 0
    rm -rf "${E2E_KEEP:?}/$E2E_NAME"
    mkdir -p "$E2E_KEEP/$E2E_NAME"
    cp "$WORK/screens"/*.png "$E2E_KEEP/$E2E_NAME/" 2>/dev/null || true
    echo "screenshots kept in $E2E_KEEP/$E2E_NAME" >&2
}

fail() {
    echo "FAIL: $*" >&2
    keep_screens
    [ -f "$WORK/stderr.log" ] && { echo "--- program stderr:" >&2; cat "$WORK/stderr.log" >&2; }
    [ -f "$WORK/xvfb.log" ] && { echo "--- Xvfb log:" >&2; cat "$WORK/xvfb.log" >&2; }
    exit 1
}

# Starts the program in the background with software GL; its standard error goes to
# $WORK/stderr.log. Extra arguments are environment assignments.
start_app() {
    unset WAYLAND_DISPLAY
    # Mesa unloads its software driver when the display closes, before the leak check at exit:
    # what the driver's globals still held would then count as leaked, with no library left to
    # name it by. Loaded up front, the driver stays to the end; it exports none of the C library's
    # functions, so the sanitizer's allocator is still the one every call reaches.
    local asan=detect_leaks=1
    [ -n "$GL_DRIVER" ] && asan+=:verify_asan_link_order=0
    # The screen reader's pipes are no business of the program's.
    env LIBGL_ALWAYS_SOFTWARE=1 XDG_CONFIG_HOME="$WORK/config" ${GL_DRIVER:+"LD_PRELOAD=$GL_DRIVER"} \
        ASAN_OPTIONS="$asan" LSAN_OPTIONS="suppressions=$LSAN_SUPPRESSIONS" "$@" "$BIN" 2>"$WORK/stderr.log" \
        {SCREEN_IN}>&- {SCREEN_OUT}<&- &
    APP_PID=$!
}

# The window's title as the window manager reads it (UTF-8).
window_title() {
    xprop -id "$1" -notype _NET_WM_NAME 2>/dev/null | sed -n 's/^_NET_WM_NAME = "\(.*\)"$/\1/p'
}

# Whether the program's window (by its class) carries exactly this title; sets $wid. Fails the
# test at once when the program has ended.
window_titled() {
    kill -0 "$APP_PID" 2>/dev/null || fail "the program exited (waiting for a window titled $1)"
    wid=$(xdotool search --class '^pagera$' 2>/dev/null | head -1 || true)
    WAIT_SEEN="title ${wid:+$(window_title "$wid")}"
    [ -n "$wid" ] && [ "$WAIT_SEEN" = "title $1" ]
}

# Waits for the program's window to carry exactly this title; sets $wid. The program's start
# is the slowest of what tests wait for.
wait_window() { wait_until -t 180 "a window titled $1" window_titled "$1"; }

# Waits until the pixel at x y has the colour; leaves the screenshot in $WORK/shot.ppm.
wait_pixel() { wait_until "the pixel at $1 $2 to be $3" pixel_is "$1" "$2" "$3"; }

# Waits until the pixel at x y has any colour but this one (a list or window opened over it, a
# fill changed); leaves $WORK/shot.ppm.
wait_pixel_not() { wait_until "the pixel at $1 $2 to change from $3" pixel_is "$1" "$2" "$3" not; }

# Closes the start screen with its "x" button (26 × 26, 8 points inside the top right corner of
# the panel's area) and waits for the editor's empty page at the window's centre. A click before
# the screen's first frame is lost: the button is clicked again while the screen stays.
leave_start_screen() {
    for _ in $(seq 1 20); do
        xdotool mousemove --window "$wid" 1251 29 click 1
        wait_until -q -t 5 "the start screen to close" pixel_is 640 400 255,255,255 && return 0
    done
    fail "the start screen did not close"
}

app_ended() { ! kill -0 "$APP_PID" 2>/dev/null; }

# Waits up to 30 s for the program to end; sets $status. The argument says what it ended after.
wait_exit() {
    wait_until -t 30 "the program to exit after $1" app_ended
    set +e
    wait "$APP_PID"
    status=$?
    set -e
    APP_PID=
}

# Sends a close request as a window manager would and waits for the exit; sets $status.
close_app() {
    "$CLOSE" "$wid"
    wait_exit "the close request"
}

# The id of the first shown window that `xdotool search --onlyvisible` finds with these
# arguments, waited for up to 30 s; fails, naming `what`, when none shows or the program ends.
shown_window() {
    local what=$1
    shift
    SHOWN=
    wait_until -t 30 "a $what" window_shown "$what" "$@"
    echo "$SHOWN"
}
window_shown() {
    local what=$1
    shift
    SHOWN=$(xdotool search --onlyvisible "$@" 2>/dev/null | head -1 || true)
    [ -n "$SHOWN" ] && return 0
    kill -0 "$APP_PID" 2>/dev/null || fail "the program ended before its $what showed"
    return 1
}

# Whether a window (by its id) no longer exists.
window_gone() { ! xwininfo -id "$1" >/dev/null 2>&1; }

# A digest of the window (by its id) once it shows more than 200 dark pixels (text drawn), for
# held_still; nothing before.
window_drawn() {
    local w h
    shot "$WORK/window.ppm" "$1" || return 1
    { read -r _; read -r w h; } <"$WORK/window.ppm"
    [ "$(dark_pixels "$WORK/window.ppm" 0 0 "$w" "$h")" -gt 200 ] && md5sum <"$WORK/window.ppm"
}

# Answers the file chooser by typing a path into it.
answer_chooser() {
    local z
    z=$(shown_window "file chooser" --class '^zenity$')
    # The chooser maps before it has drawn its rows, and keys sent then are lost: its text shows
    # once it can take them, and it is let settle (two looks alike) before the keys come.
    wait_until -t 30 "the file chooser to draw its rows and hold still" held_still window_drawn "$z"
    # The chooser's completion list, which opens while the path is typed, takes a Return given
    # while it shows (and on a loaded machine it can be slow to go): the chooser is let settle
    # again before the Return. Should it still stay open, the path is typed again, at most three
    # times in all.
    local attempt
    for attempt in 1 2 3; do
        xdotool windowfocus --sync "$z" 2>/dev/null || true
        xdotool key --clearmodifiers ctrl+a
        xdotool type --delay 20 "$1"
        wait_until -q -t 10 "the file chooser to settle" held_still window_drawn "$z" || true
        xdotool key Return
        wait_until -q -t 3 "the file chooser to close" window_gone "$z" && return 0
        # A Return taken by the completion list leaves the typed path in place: once the chooser
        # holds still again a second Return opens it, without typing the path anew.
        wait_until -q -t 10 "the file chooser to settle" held_still window_drawn "$z" || true
        window_gone "$z" && return 0
        xdotool key Return
        wait_until -q -t 10 "the file chooser to close" window_gone "$z" && return 0
        echo "the file chooser is still open after typing $1 (attempt $attempt)" >&2
    done
    fail "the file chooser did not take $1"
}

# The common start of a test: a work folder and a private display, both removed at exit
# together with the program if it still runs.
e2e_begin() {
    WORK=$(mktemp -d)
    APP_PID=
    trap e2e_cleanup EXIT
    start_xvfb
    start_screen_reader
}

e2e_cleanup() {
    [ -n "${APP_PID:-}" ] && kill "$APP_PID" 2>/dev/null || true
    [ -n "${SCREEN_PID:-}" ] && kill "$SCREEN_PID" 2>/dev/null || true
    [ -n "${XVFB_PID:-}" ] && kill "$XVFB_PID" 2>/dev/null || true
    rm -rf "$WORK"
}

# Seconds since the test began, to a tenth.
elapsed() {
    local t=$(((${EPOCHREALTIME//[!0-9]/} - E2E_START) / 100000))
    echo "$((t / 10)).$((t % 10))"
}

# A click at x y that the program takes where it is given: the pointer is put there with
# point_at first, since a button event carries the last position the program saw.
press_at() {
    point_at "$1" "$2"
    xdotool click 1
}

# The page's place on the screen. The panels above the canvas take the height of what they show
# (the Object tab's control strip one row or two), so tests find the page instead of assuming
# where it lies.

# Whether the screenshot shows a condition's result twice in a row: the command given prints what
# it sees (nothing when it sees nothing); STILL is set to it once two looks agree. For things the
# first frames may place for another window size.
held_still() {
    local got
    got=$("$@") || got=
    [ -n "$got" ] && [ "$got" = "${WAIT_SEEN:-}" ] && { STILL=$got; return 0; }
    WAIT_SEEN=$got
    return 1
}

# "x y w" of the page in a fresh screenshot: the white sheet on the canvas's grey, as far as the
# canvas shows it; nothing when no page shows.
page_seen() { shot && screen page "$WORK/shot.ppm" | cut -d' ' -f1-3; }

# Waits until two screenshots in a row show the page at one place and sets PAGE_X, PAGE_Y (its
# top-left corner) and PAGE_W (its width).
find_page() {
    wait_until "the page to hold still on the screen" held_still page_seen
    read -r PAGE_X PAGE_Y PAGE_W <<<"$STILL"
}

# The screen point of page point x y at 100 %, from the place find_page found.
on_page() { echo "$((PAGE_X + $1)) $((PAGE_Y + $2))"; }

# The left edge of the first floating window at or right of x0 whose title bar crosses row y: its
# border's colour beside the title bar (60,60,69, or 75,92,125 beside the focused window's). The
# tool windows keep their distance from the display's right edge, so tests find them instead of
# assuming where they lie. Waits until two screenshots in a row agree (the first frames may place
# them for another window size).
window_left() {  # y x0
    wait_until "a window's edge along row $1 right of x $2" held_still window_edge "$1" "$2"
    echo "$STILL"
}
window_edge() {
    shot || return 1
    { screen runs "$WORK/shot.ppm" "$1" 60,60,69; screen runs "$WORK/shot.ppm" "$1" 75,92,125; } |
        awk -v x0="$2" '$1 >= x0 { print $1 }' | sort -n | head -1
}
