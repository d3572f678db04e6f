#!/usr/bin/env bash
# Without any display the program ends at once with one clear message and a
# non-zero status.
set -uo pipefail
BIN=$1
out=$(env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER ASAN_OPTIONS=detect_leaks=1 timeout 30 "$BIN" 2>&1)
status=$?
[ "$status" -ne 0 ] || { echo "FAIL: exit status 0 without a display"; exit 1; }
[ "$status" -ne 124 ] || { echo "FAIL: still running after 30 s"; exit 1; }
echo "$out" | grep -q 'no display' || { echo "FAIL: message was: $out"; exit 1; }
[ "$(echo "$out" | wc -l)" -eq 1 ] || { echo "FAIL: more than one line: $out"; exit 1; }
echo "no-display test passed"
