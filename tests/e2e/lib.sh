# Helpers for end-to-end tests: a private Xvfb display and pixel probes.
# Sourced by the test scripts; not a test itself.

# Leaks inside the libraries under the window (D-Bus, GL, X) are not ours to fix: the program
# runs with leak checking on and these named exceptions.
LSAN_SUPPRESSIONS="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)/lsan.supp"
GL_DRIVER="/usr/lib/$(gcc -print-multiarch 2>/dev/null || true)/dri/swrast_dri.so"
[ -f "$GL_DRIVER" ] || GL_DRIVER=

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

# "r,g,b" of one pixel of a PNG.
px() {
    convert "$1" -crop "1x1+$2+$3" +repage -depth 8 \
        -format '%[fx:int(255*r+.5)],%[fx:int(255*g+.5)],%[fx:int(255*b+.5)]' info:
}

# How many pixels of a rectangle (x y width height) of a PNG are dark, as text on a page is.
dark_pixels() {
    convert "$1" -crop "$4x$5+$2+$3" +repage -colorspace gray -threshold 45% \
        -format '%[fx:int(w*h*(1-mean)+.5)]' info:
}

# Moves the pointer over the canvas to x y and waits for a frame to have seen it there: the
# canvas marks the pointer on its top ruler in red. The ruler lies under the ribbon, whose
# height follows the tab and what it shows (the Object tab's control strip takes one row or more
# by what is selected): the mark is looked for along the
# pointer's column from y 60 to 180, as a run of at least 8 red pixels.
pointer_to() {
    xdotool mousemove --window "$wid" "$1" "$2"
    for _ in $(seq 1 150); do
        import -window "$wid" "$WORK/pointer.png" 2>/dev/null || continue
        [ "$(red_column "$WORK/pointer.png" "$(($1 - 1))")" -ge 8 ] && return 0
        sleep 0.1
    done
    fail "the canvas did not see the pointer at $1 $2"
}

# How many pixels of two columns from x, y 60 to 180, are the pointer mark's red (red well over
# green and blue).
red_column() {
    convert "$1" -crop "2x120+$2+60" +repage -depth 8 txt:- |
        awk -F'[(),]' 'NR > 1 { if ($3 > $4 + 60 && $3 > $5 + 60) n++ } END { print n + 0 }'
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

# A screenshot of the window into $WORK/shot.png.
shoot() { import -window "$wid" "$WORK/shot.png" 2>/dev/null; }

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
        for _ in $(seq 1 15); do
            shoot && [ "$(px "$WORK/shot.png" "$3" "$4")" = 15,135,250 ] && return 0
            sleep 0.2
        done
    done
    fail "the frame was not edited"
}

fail() {
    echo "FAIL: $*" >&2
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
    env LIBGL_ALWAYS_SOFTWARE=1 XDG_CONFIG_HOME="$WORK/config" ${GL_DRIVER:+"LD_PRELOAD=$GL_DRIVER"} \
        ASAN_OPTIONS="$asan" LSAN_OPTIONS="suppressions=$LSAN_SUPPRESSIONS" "$@" "$BIN" 2>"$WORK/stderr.log" &
    APP_PID=$!
}

# The window's title as the window manager reads it (UTF-8).
window_title() {
    xprop -id "$1" -notype _NET_WM_NAME 2>/dev/null | sed -n 's/^_NET_WM_NAME = "\(.*\)"$/\1/p'
}

# Waits for the program's window (by its class) to carry exactly this title; sets $wid.
wait_window() {
    wid=
    for _ in $(seq 1 300); do
        kill -0 "$APP_PID" 2>/dev/null || fail "the program exited during start-up"
        wid=$(xdotool search --class '^pagera$' 2>/dev/null | head -1 || true)
        [ -n "$wid" ] && [ "$(window_title "$wid")" = "$1" ] && return 0
        sleep 0.2
    done
    fail "no window titled $1 (title: $( [ -n "$wid" ] && window_title "$wid"))"
}

# Takes screenshots of the window until the pixel at x y has the colour; leaves $WORK/shot.png.
wait_pixel() {
    for _ in $(seq 1 300); do
        import -window "$wid" "$WORK/shot.png" 2>/dev/null && [ "$(px "$WORK/shot.png" "$1" "$2")" = "$3" ] && return 0
        sleep 0.2
    done
    fail "pixel at $1 $2 is $(px "$WORK/shot.png" "$1" "$2"), not $3"
}

# Closes the start screen with its "x" button (26 × 26, 8 points inside the top right corner of
# the panel's area) and waits for the editor's empty page at the window's centre.
leave_start_screen() {
    for _ in $(seq 1 50); do
        xdotool mousemove --window "$wid" 1251 29 click 1
        sleep 0.3
        import -window "$wid" "$WORK/shot.png" 2>/dev/null &&
            [ "$(px "$WORK/shot.png" 640 400)" = "255,255,255" ] && return 0
    done
    fail "the start screen did not close"
}

# Waits up to 30 s for the program to end; sets $status. The argument says what it ended after.
wait_exit() {
    for _ in $(seq 1 300); do
        kill -0 "$APP_PID" 2>/dev/null || break
        sleep 0.1
    done
    kill -0 "$APP_PID" 2>/dev/null && fail "the program did not exit after $1"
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
    local what=$1 w=
    shift
    for _ in $(seq 1 150); do
        w=$(xdotool search --onlyvisible "$@" 2>/dev/null | head -1 || true)
        [ -n "$w" ] && { echo "$w"; return 0; }
        kill -0 "$APP_PID" 2>/dev/null || fail "the program ended before its $what showed"
        sleep 0.2
    done
    fail "no $what"
}

# Answers the file chooser by typing a path into it.
answer_chooser() {
    local z
    z=$(shown_window "file chooser" --class '^zenity$')
    # The chooser maps before it has drawn its rows, and keys sent then are lost: its text shows
    # once it can take them.
    local drawn= size
    for _ in $(seq 1 150); do
        if import -window "$z" "$WORK/chooser.png" 2>/dev/null; then
            size=$(identify -format '%w %h' "$WORK/chooser.png")
            [ "$(dark_pixels "$WORK/chooser.png" 0 0 $size)" -gt 200 ] && { drawn=1; break; }
        fi
        sleep 0.2
    done
    [ -n "$drawn" ] || fail "the file chooser drew nothing"
    # The chooser's own completion can race the typed keys on a loaded machine and leave it on
    # another path (it then stays open): the path is typed again, at most three times in all.
    local attempt
    for attempt in 1 2 3; do
        xdotool windowfocus --sync "$z" 2>/dev/null || true
        xdotool key --clearmodifiers ctrl+a
        xdotool type --delay 20 "$1"
        xdotool key Return
        for _ in $(seq 1 50); do
            xwininfo -id "$z" >/dev/null 2>&1 || return 0
            sleep 0.2
        done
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
}

e2e_cleanup() {
    [ -n "${APP_PID:-}" ] && kill "$APP_PID" 2>/dev/null || true
    [ -n "${XVFB_PID:-}" ] && kill "$XVFB_PID" 2>/dev/null || true
    rm -rf "$WORK"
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
E2E_DIR=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)

# "x y w h" of the page in a screenshot (binary PPM): the white sheet on the canvas's grey, as
# far as the canvas shows it; nothing when no page shows.
page_box() {
    local py=python3
    [ -x /usr/bin/python3 ] && py=/usr/bin/python3  # a python first on PATH may be a slow wrapper
    "$py" "$E2E_DIR/screen.py" page "$1"
}

# Waits until two screenshots in a row show the page at one place (the first frames may frame it
# for another window size) and sets PAGE_X, PAGE_Y (its top-left corner) and PAGE_W (its width).
find_page() {
    local was= got=
    for _ in $(seq 1 150); do
        if import -window "$wid" -depth 8 "$WORK/page.ppm" 2>/dev/null; then
            got=$(page_box "$WORK/page.ppm")
            if [ -n "$got" ] && [ "${got% *}" = "${was% *}" ]; then
                read -r PAGE_X PAGE_Y PAGE_W _ <<<"$got"
                return 0
            fi
            was=$got
        fi
        sleep 0.2
    done
    fail "no page held still on the screen (last seen: ${got:-none})"
}

# The screen point of page point x y at 100 %, from the place find_page found.
on_page() { echo "$((PAGE_X + $1)) $((PAGE_Y + $2))"; }

# Takes screenshots of the window until the pixel at x y has any colour but this one (a list or
# window opened over it, a fill changed); leaves $WORK/shot.png.
wait_pixel_not() {
    for _ in $(seq 1 150); do
        import -window "$wid" "$WORK/shot.png" 2>/dev/null && [ "$(px "$WORK/shot.png" "$1" "$2")" != "$3" ] && return 0
        sleep 0.2
    done
    fail "pixel at $1 $2 stayed $3"
}

# The left edge of the first floating window at or right of x0 whose title bar crosses row y: its
# border's colour beside the title bar (60,60,69, or 75,92,125 beside the focused window's). The
# tool windows keep their distance from the display's right edge, so tests find them instead of
# assuming where they lie. Waits until two screenshots in a row agree (the first frames may place
# them for another window size).
window_left() {  # y x0
    local py=python3 was= got=
    [ -x /usr/bin/python3 ] && py=/usr/bin/python3  # a python first on PATH may be a slow wrapper
    for _ in $(seq 1 150); do
        if import -window "$wid" -depth 8 "$WORK/edge.ppm" 2>/dev/null; then
            got=$( { "$py" "$E2E_DIR/screen.py" runs "$WORK/edge.ppm" "$1" 60,60,69
                "$py" "$E2E_DIR/screen.py" runs "$WORK/edge.ppm" "$1" 75,92,125; } |
                awk -v x0="$2" '$1 >= x0 { print $1 }' | sort -n | head -1)
            [ -n "$got" ] && [ "$got" = "$was" ] && { echo "$got"; return 0; }
            was=$got
        fi
        sleep 0.2
    done
    fail "no window's edge along row $1 right of x $2 (last seen: ${got:-none})"
}
