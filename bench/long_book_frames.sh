#!/usr/bin/env bash
# The window on a long book, driven as a user would: the idle window, body text entered and
# typed into, the book scrolled with the wheel and Page Down, each menu of the bar opened. The
# program runs with PAGERA_PROFILE under a private Xvfb (software GL), and every step prints the
# slow frames it caused (phase and time) and the CPU time the program spent in it, beside the
# machine's load.
#
#   bench/long_book_frames.sh PAGERA WRITE_BOOK [PAGES]     (PAGES: 350)
#
# PAGERA and WRITE_BOOK are the built programs (build/rel/pagera, build/rel/bench/write_book).
# With CALLGRIND=1 the program runs under callgrind (instrumentation off until the book has
# opened) and its output lands in $OUT (default /tmp), one file per run. The slow-frame reports
# name the main thread's CPU time: a frame far slower than that waited for the GL driver's
# threads (llvmpipe) or for a busy machine, not for the program's own work.
set -euo pipefail
BIN=$(realpath "$1")
WRITE_BOOK=$(realpath "$2")
PAGES=${3:-350}
HERE=$(cd "$(dirname "$0")/../tests/e2e" && pwd)
. "$HERE/lib.sh"
. "$HERE/menu_lib.sh"
e2e_begin

"$WRITE_BOOK" "$WORK/book.pgr" "$PAGES"

if [ "${CALLGRIND:-}" = 1 ]; then
    CG_OUT="${OUT:-/tmp}/callgrind.long_book.$$"
    start_app PAGERA_OPEN="$WORK/book.pgr" PAGERA_PROFILE=1 GSETTINGS_BACKEND=memory NO_AT_BRIDGE=1 \
        valgrind --tool=callgrind --instr-atstart=no --callgrind-out-file="$CG_OUT"
else
    start_app PAGERA_OPEN="$WORK/book.pgr" PAGERA_PROFILE=1 GSETTINGS_BACKEND=memory NO_AT_BRIDGE=1
fi
# Under valgrind the process is valgrind's until the program runs; its pid is the program's.
wait_window 'Pagera — book.pgr'
find_page

ticks=$(getconf CLK_TCK)
# The program's user + system CPU time, in milliseconds.
cpu_ms() { awk -v t="$ticks" '{ print int(($14 + $15) * 1000 / t) }' "/proc/$APP_PID/stat"; }
mark=0
cpu0=0
begin_step() {
    STEP=$1
    sleep 1  # what the previous step started settles
    mark=$(wc -l <"$WORK/stderr.log")
    cpu0=$(cpu_ms)
    [ "${CALLGRIND:-}" = 1 ] && callgrind_control -i on "$APP_PID" >/dev/null
    return 0
}
end_step() {
    sleep 1
    [ "${CALLGRIND:-}" = 1 ] && callgrind_control -i off "$APP_PID" >/dev/null
    local cpu slow
    cpu=$(($(cpu_ms) - cpu0))
    slow=$(tail -n +$((mark + 1)) "$WORK/stderr.log" | grep -c 'slow frame' || true)
    printf '== %-28s cpu %6d ms  slow frames %3d  load %s\n' "$STEP" "$cpu" "$slow" \
        "$(cut -d' ' -f1-3 /proc/loadavg)"
    tail -n +$((mark + 1)) "$WORK/stderr.log" | grep -A12 'slow frame' | grep -E 'slow frame|^  ' | sed 's/^/   /' || true
}

begin_step "idle 10 s"
sleep 10
end_step

# The body: the view control "¶ Body Text", the first word right of the bar's eight menus,
# enters the body of the current page with the caret at its end.
begin_step "enter body text"
click_bar_word 9
end_step

begin_step "type 40 characters"
xdotool type --delay 60 "The quick brown fox jumps over the dog. "
end_step

begin_step "Return and Backspace"
xdotool key --delay 100 Return BackSpace Return BackSpace
end_step

begin_step "wheel down 15 notches"
point_at "$((PAGE_X + 300))" 500
for _ in $(seq 1 15); do xdotool click 5; sleep 0.05; done
end_step

begin_step "wheel up 15 notches"
for _ in $(seq 1 15); do xdotool click 4; sleep 0.05; done
end_step

begin_step "Page Down 10 times"
xdotool key --delay 150 Next Next Next Next Next Next Next Next Next Next
end_step

begin_step "open each menu"
for i in $(seq 1 8); do
    click_bar_word "$i"
    sleep 0.6
    xdotool key Escape
    sleep 0.4
done
end_step

begin_step "idle 10 s, editing"
sleep 10
end_step

# The book holds unsaved typing, so a polite close would wait on the save prompt; the profile is
# written out first, as a killed program writes none.
[ "${CALLGRIND:-}" = 1 ] && callgrind_control -d "$APP_PID" >/dev/null
kill -KILL "$APP_PID" 2>/dev/null || true
wait_exit "the end of the run"
[ "${CALLGRIND:-}" = 1 ] && echo "callgrind output: $CG_OUT"
exit 0
