# Helpers for window tests that drive the menu bar: menus and items are found on the screen, the
# words of the bar's row and the rows of text of an open list, counted from the top. Sourced
# after lib.sh with $HERE set; not a test itself.

# The system's python starts at once; a python found first on PATH may be a slow wrapper.
PY=python3
[ -x /usr/bin/python3 ] && PY=/usr/bin/python3
screen() { "$PY" "$HERE/screen.py" "$@"; }
shot() { import -window "$wid" -depth 8 "$WORK/shot.ppm" 2>/dev/null; }

# "x0 x1" of the n-th word of the bar's row; a negative n counts from the row's right end.
bar_word() {
    local n=$1 words
    shot || return 1
    words=$(screen words "$WORK/shot.ppm" 2 19 0 1280)
    if [ "$n" -lt 0 ]; then echo "$words" | tail -n $((-n)) | head -1; else echo "$words" | sed -n "${n}p"; fi
}
click_at() { xdotool mousemove --window "$wid" "$1" "$2" click 1; }
click_bar_word() {
    local w
    w=$(bar_word "$1")
    [ -n "$w" ] || fail "no word $1 in the menu bar"
    set -- $w
    click_at $((($1 + $2) / 2)) 10
}
# The rows of text between x0 and x1 below the bar (or below y0); waits until there are at least
# n. Prints "y0 y1" a row.
menu_rows() {
    local x0=$1 x1=$2 n=$3 top=${4:-22} rows=
    for _ in $(seq 1 100); do
        if shot; then
            rows=$(screen rows "$WORK/shot.ppm" "$x0" "$x1" "$top" 560)
            [ "$(echo "$rows" | grep -c .)" -ge "$n" ] && { echo "$rows"; return 0; }
        fi
        sleep 0.2
    done
    fail "a list of $n rows between x $x0 and $x1 did not show (rows: $rows)"
}
# Waits until fewer than n rows of text show between x0 and x1 below the bar: the list closed.
menu_closed() {
    local x0=$1 x1=$2 n=$3 rows=
    for _ in $(seq 1 100); do
        if shot; then
            rows=$(screen rows "$WORK/shot.ppm" "$x0" "$x1" 22 560)
            [ "$(echo "$rows" | grep -c .)" -lt "$n" ] && return 0
        fi
        sleep 0.2
    done
    fail "the list between x $x0 and $x1 stayed open"
}
# Opens the menu of the bar's n-th word, clicks its k-th row of m and waits for the menu to
# close: a click that came before the last one took effect could land on a list still shown.
# With "dialog" after them the item opens a file chooser, which holds the window's frames: the
# chooser is waited for instead.
choose() {
    local word=$1 m=$2 k=$3 then=${4:-} x0 x1 rows
    read -r x0 x1 <<<"$(bar_word "$word")"
    [ -n "$x0" ] || fail "no word $word in the menu bar"
    click_at $(((x0 + x1) / 2)) 10
    rows=$(menu_rows $((x0 - 8)) $((x0 + 112)) "$m")
    set -- $(echo "$rows" | sed -n "${k}p")
    click_at $((x0 + 20)) $((($1 + $2) / 2))
    [ "$then" = dialog ] || menu_closed $((x0 - 8)) $((x0 + 112)) "$m"
}
# Fails unless b is f times a within 2 pixels.
near_times() {
    awk -v a="$1" -v b="$2" -v f="$3" 'BEGIN { d = b - f * a; exit !(d <= 2 && d >= -2) }' ||
        fail "$4: the page went from $1 to $2 pixels wide, not $3 times"
}
# The lengths of the white runs along row y, at least w long.
white_runs() {
    shot || return 1
    screen runs "$WORK/shot.ppm" "$1" 255,255,255 | awk -v w="$2" '$2 - $1 + 1 >= w { print $2 - $1 + 1, $1 }'
}
# The first white run along row y at least 100 long, once it differs from `was`.
page_width() {
    local y=$1 was=${2:-} got=
    for _ in $(seq 1 100); do
        got=$(white_runs "$y" 100 | head -1 | cut -d' ' -f1)
        [ -n "$got" ] && [ "$got" != "$was" ] && { echo "$got"; return 0; }
        sleep 0.2
    done
    fail "the page's width along row $y stayed ${was:-unknown}"
}
wait_file() {
    for _ in $(seq 1 150); do
        [ -s "$1" ] && return 0
        sleep 0.2
    done
    fail "$1 was not written"
}

# Opens File, clicks its k-th row, a submenu, and then the j-th of the submenu's m rows.
choose_in_file_submenu() {
    local k=$1 j=$2 m=$3 x0 rows y arrow sub
    click_bar_word 1
    x0=$(bar_word 1 | cut -d' ' -f1)
    rows=$(menu_rows $((x0 - 8)) $((x0 + 112)) 10)
    set -- $(echo "$rows" | sed -n "${k}p")
    y=$((($1 + $2) / 2))
    # A click opens a submenu as hovering does (without a window manager the pointer's moves
    # between clicks do not reach the window).
    click_at $((x0 + 20)) "$y"
    # The list's right end is its submenu arrow, the last ink of the row left of the page.
    arrow=$(screen words "$WORK/shot.ppm" "$1" "$2" $((x0 - 8)) 340 | tail -1 | cut -d' ' -f2)
    sub=$(menu_rows $((arrow + 6)) $((arrow + 126)) "$m" $((y - 12)))
    set -- $(echo "$sub" | sed -n "${j}p")
    click_at $((arrow + 30)) $((($1 + $2) / 2))
}
