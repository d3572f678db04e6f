#!/usr/bin/env bash
# Cold start with a long book against an empty start: the Release program started under Xvfb
# with software GL, RUNS times with PAGERA_OPEN naming the benchmarks' book of PAGES pages and
# RUNS times without a project, each run timed from exec to the first frame shown (the line
# PAGERA_PROFILE writes then). Prints the median and minimum of each and their ratio.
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

: >"$WORK/book.ms"
: >"$WORK/empty.ms"
# Interleaved, so that a change in the machine's load reaches both alike.
for _ in $(seq 1 "$RUNS"); do
    first_frame_ms PAGERA_OPEN="$WORK/book.pgr" >>"$WORK/book.ms"
    first_frame_ms >>"$WORK/empty.ms"
done
read -r book_med book_min < <(median_min <"$WORK/book.ms")
read -r empty_med empty_min < <(median_min <"$WORK/empty.ms")
echo "load: $(cut -d' ' -f1-3 /proc/loadavg)"
printf '%-22s %10s %10s\n' "first frame (ms)" median min
printf '%-22s %10.1f %10.1f\n' "book of $PAGES pages" "$book_med" "$book_min"
printf '%-22s %10.1f %10.1f\n' "empty" "$empty_med" "$empty_min"
awk -v a="$book_med" -v b="$empty_med" -v c="$book_min" -v d="$empty_min" \
    'BEGIN { printf "%-22s %10.2f %10.2f\n", "ratio book / empty", a / b, c / d }'
