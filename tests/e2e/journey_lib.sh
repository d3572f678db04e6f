# Helpers for journeys: a user's work walked through the window from start to result, judged by
# the result (the saved project read back by the program's own reader, an exported file read by
# an outside tool, or the screen). Sourced by tests/e2e/journey_*.sh after "set -euo pipefail"
# with the test's arguments still in $1..$4; not a test itself.
#
# Each journey says what it does next with `step "…"`; a screenshot is taken at every step, and
# the time each step took is printed at the end. When a journey fails, the message names the
# step, and the screenshots are kept under $E2E_KEEP/<journey>/ (by default e2e-failures/ in the
# directory the test ran in).

BIN=$1
CLOSE=$2
MAKE_PROJECT=$3
READ_PROJECT=$4
HERE="$(cd "$(dirname "$0")" && pwd)"
. "$HERE/lib.sh"
. "$HERE/menu_lib.sh"

JOURNEY=$E2E_NAME
STEP="start-up"
STEP_N=0
STEP_TIMES=()

# lib.sh's fail, kept to be called after the journey's own report.
eval "lib_$(declare -f fail)"

fail() {
    echo "FAIL: $JOURNEY, step $STEP_N \"$STEP\" (at $(elapsed) s): $*" >&2
    lib_fail "$@"
}

# A screenshot of the window named after the step, while there is a window to take.
journey_snap() {
    [ -n "${wid:-}" ] || return 0
    mkdir -p "$WORK/screens"
    shot "$WORK/screens/$(printf '%02d-%s' "$STEP_N" "$(echo "$1" | tr -c 'A-Za-z0-9\n' '-' | cut -c1-40)").png" || true
}

# Notes when the step that ends began and ended, for the times printed at the end.
step_time() { STEP_TIMES+=("$STEP_N $(elapsed)"); }

# Names what the journey does next and takes a screenshot of where it starts from.
step() {
    step_time
    STEP_N=$((STEP_N + 1))
    STEP=$*
    echo "step $STEP_N ($(elapsed) s): $STEP"
    journey_snap "$STEP"
}

journey_begin() {
    e2e_begin
    rm -rf "${E2E_KEEP:?}/$JOURNEY"
}

# Prints the project as read by the program's own reader (see read_project.cpp); fails the step
# when it cannot be read.
read_project() {
    "$READ_PROJECT" "$1" 2>"$WORK/read_project.err" || fail "the saved project does not open: $(cat "$WORK/read_project.err")"
}

# Reports success with the time each step took (step 0 is what came before the first); the
# journey's screenshots are not kept.
journey_passed() {
    step_time
    local was=0 t n times=
    for t in "${STEP_TIMES[@]}"; do
        read -r n t <<<"$t"
        times+=" $n:$(awk -v a="$t" -v b="$was" 'BEGIN { printf "%.1f", a - b }')"
        was=$t
    done
    echo "step times (s):$times"
    echo "journey $JOURNEY passed ($STEP_N steps, $(elapsed) s)"
}

# The corpus of real documents beside the project (../shared/corpus), as a path without "..": the
# file chooser's completion stumbles over typed "..". Nothing when the corpus is absent.
journey_corpus() {
    (cd "$HERE/../../../shared/corpus" 2>/dev/null && pwd -P) || true
}

# Fails the step unless epubcheck finds neither error nor fatal in the EPUB. The Debian package
# installs epubcheck as a jar.
epub_check() {
    java -jar /usr/bin/epubcheck "$1" >"$WORK/epubcheck.txt" 2>&1 ||
        fail "epubcheck finds errors in $(basename "$1"): $(grep -E '^(ERROR|FATAL)' "$WORK/epubcheck.txt" | head -5)"
}

# Judges words against words: of the words of text file $1 (a reference, as an outside tool read
# it), at least the share $3 must also be in text file $2, counted with their repeats; words are
# runs of letters and digits, any case. Fails the step otherwise, naming a few words missing.
words_kept() {
    "$PY" - "$@" >"$WORK/words_kept.txt" 2>&1 <<'PY' || fail "$(cat "$WORK/words_kept.txt")"
import collections, re, sys

def words(path):
    return collections.Counter(re.findall(r"\w+", open(path, encoding="utf-8").read().lower()))

want, got, share = words(sys.argv[1]), words(sys.argv[2]), float(sys.argv[3])
total = sum(want.values())
kept = sum(min(n, got[w]) for w, n in want.items())
assert total >= 30, f"{sys.argv[1]} holds only {total} words"
missing = sorted((want - got).elements())[:12]
assert kept >= share * total, f"{kept} of the {total} words are kept; missing: {missing}"
print(f"{kept} of {total} words kept")
PY
    cat "$WORK/words_kept.txt"
}

# The texts of a project as read_project printed them into $1 (of the page $2 alone if given), one
# paragraph a line.
project_text() {
    "$PY" - "$1" "${2:-}" <<'PY'
import re, sys
page = sys.argv[2]
for line in open(sys.argv[1], encoding="utf-8"):
    m = re.match(r'text (\d+)\.\S+ "(.*)"$', line.rstrip("\n"))
    if m and (not page or m.group(1) == page):
        print(re.sub(r'\\(.)', lambda e: "\n" if e.group(1) == "n" else e.group(1), m.group(2)))
PY
}

# "N C" from the pages panel along the window's foot: how many page buttons it shows and which
# one (from 1) is current, 0 when none is. A page button is a box of colour (blue-grey, or the
# accent edge of the current one) 34 pixels tall, taller than any other button there.
pages_shown() {
    shot || return 1
    "$PY" -B -I -S - "$WORK/shot.ppm" "$HERE" <<'PYEOF'
import sys
sys.path.insert(0, sys.argv[2])
import screen
shot = screen.Shot(sys.argv[1])

def coloured(x, y):
    r, g, b = shot.rgb(x, y)
    return max(r, g, b) - min(r, g, b) > 8 or shot.luma(x, y) > 100

def tall(x):
    run = best = 0
    for y in range(shot.h - 60, shot.h):
        run = run + 1 if coloured(x, y) else 0
        best = max(best, run)
    return 28 <= best <= 44  # lines running the panel's whole height are edges, not buttons

boxes = []
for x in range(0, shot.w // 2):
    if not tall(x):
        continue
    if boxes and x - boxes[-1][1] <= 2:
        boxes[-1][1] = x
    else:
        boxes.append([x, x])
boxes = [b for b in boxes if b[1] - b[0] >= 12]  # a page button is 18 wide or more
current = 0
for k, (x0, x1) in enumerate(boxes, 1):
    if any(shot.rgb(x, y) == (66, 150, 250) for x in range(x0, x1 + 1) for y in range(shot.h - 60, shot.h)):
        current = k
print(len(boxes), current)
PYEOF
}

# Waits until the pages panel shows n pages with page c current.
wait_pages_shown() { wait_until "the pages panel to show $1 pages, page $2 current" pages_are "$1 $2"; }
pages_are() { WAIT_SEEN=$(pages_shown) && [ "$WAIT_SEEN" = "$1" ]; }

# Starts the program and chooses the start screen's "Book" template (the file chooser it may
# open keeps no settings: there is no session bus to keep them on). The editor opens on the
# first page with the caret in its body; sets PAGE_X, PAGE_Y and PAGE_W (see find_page).
start_book() {
    start_app GSETTINGS_BACKEND=memory NO_AT_BRIDGE=1 "$@"
    wait_window Pagera
    choose_book
}

# Chooses the start screen's "Book" template and waits for its first page. The tile is clicked
# again while the start screen stays (a click before its first frame is lost), but never once
# the page shows: there it would be a click in the body. Sets PAGE_X, PAGE_Y and PAGE_W.
choose_book() {
    local _
    for _ in $(seq 1 10); do
        press_at 409 450
        wait_until -q -t 5 "the Book template to open" pixel_is 650 300 255,255,255 && { find_page; return 0; }
    done
    fail "the Book template did not open"
}

# Waits until a rectangle (x y width height) of the window holds text's ink (more than 40 dark
# pixels), or with "none" after it until it holds none; leaves $WORK/shot.ppm. Fails with the
# message given last.
wait_ink() {
    wait_until "$5 ink in ${3}x$4+$1+$2 ($6)" ink_is "$@"
}
ink_is() {  # x y w h some|none
    dark_over 40 "$@" && [ "$5" != none ] && return 0
    [ "$5" = none ] && [ "${WAIT_SEEN%% *}" = 0 ]
}
