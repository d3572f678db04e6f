#!/usr/bin/env bash
# Cold start with a long book against short ones: the Release program started under Xvfb with
# software GL, RUNS times each with PAGERA_OPEN naming the benchmarks' book of PAGES pages, the
# same book one page long (the same first page: text, a table, a drawing, a photo and a
# footnote), an empty project (one blank page), and without a project (the start screen); each
# run timed from exec to the first frame shown (the line PAGERA_PROFILE writes then). Prints the
# median and minimum of each and the long book's ratios to the others.
# Usage: bench/cold_start.sh [RUNS [PAGES]]; BUILD names the Release tree (build/rel).
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD=${BUILD:-$ROOT/build/rel}
RUNS=${1:-9}
PAGES=${2:-500}

if [ ! -x "$BUILD/pagera" ] || [ ! -x "$BUILD/bench/write_book" ]; then
    cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF >/dev/null
    cmake --build "$BUILD" -j2 --target pagera write_book >/dev/null
fi
BIN=$BUILD/pagera

WORK=$(mktemp -d)
XVFB_PID=
trap '[ -n "$XVFB_PID" ] && kill "$XVFB_PID" 2>/dev/null; rm -rf "$WORK"' EXIT
# shellcheck source=../tests/e2e/lib.sh
source "$ROOT/tests/e2e/lib.sh"
start_xvfb
"$BUILD/bench/write_book" "$WORK/book.pgr" "$PAGES"
"$BUILD/bench/write_book" "$WORK/page.pgr" 1
"$BUILD/bench/write_book" "$WORK/empty.pgr" 0

# Milliseconds from exec to the first frame; extra arguments are environment assignments.
first_frame_ms() {
    local t0 t1 line seen=
    t0=$EPOCHREALTIME
    coproc APP { exec env LIBGL_ALWAYS_SOFTWARE=1 XDG_CONFIG_HOME="$WORK/config" PAGERA_PROFILE=1 "$@" "$BIN" 2>&1 >/dev/null; }
    while IFS= read -r -u "${APP[0]}" line; do
        if [[ $line == "[PAGERA_PROFILE] first frame"* ]]; then
            seen=1
            break
        fi
    done
    t1=$EPOCHREALTIME
    kill "$APP_PID" 2>/dev/null || true
    wait "$APP_PID" 2>/dev/null || true
    [ -n "$seen" ] || { echo "cold_start: the program showed no frame" >&2; exit 1; }
    awk -v a="$t0" -v b="$t1" 'BEGIN { printf "%.1f\n", (b - a) * 1000 }'
}

# "median min" of the numbers on standard input.
median_min() {
    sort -g | awk '{ v[NR] = $1 } END { m = NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2; print m, v[1] }'
}

ratios=()
for k in book page empty start; do : >"$WORK/$k.ms"; done
# Interleaved, so that a change in the machine's load reaches all alike.
for _ in $(seq 1 "$RUNS"); do
    first_frame_ms PAGERA_OPEN="$WORK/book.pgr" >>"$WORK/book.ms"
    first_frame_ms PAGERA_OPEN="$WORK/page.pgr" >>"$WORK/page.ms"
    first_frame_ms PAGERA_OPEN="$WORK/empty.pgr" >>"$WORK/empty.ms"
    first_frame_ms >>"$WORK/start.ms"
done
echo "load: $(cut -d' ' -f1-3 /proc/loadavg)"
read -r book_med book_min < <(median_min <"$WORK/book.ms")
printf '%-40s %8s %10s\n' "first frame (ms)" median min
printf '%-40s %8.1f %10.1f\n' "book of $PAGES pages" "$book_med" "$book_min"
for k in page empty start; do
    case $k in
        page) what="its first page alone" ;;
        empty) what="an empty project" ;;
        start) what="no project (start screen)" ;;
    esac
    read -r med least < <(median_min <"$WORK/$k.ms")
    printf '%-40s %8.1f %10.1f\n' "$what" "$med" "$least"
    ratios+=("$(awk -v a="$book_med" -v b="$med" -v c="$book_min" -v d="$least" -v w="ratio book / $what" \
        'BEGIN { printf "%-40s %8.2f %10.2f", w, a / b, c / d }')")
done
printf '%s\n' "${ratios[@]}"
