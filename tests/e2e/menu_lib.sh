# Helpers for window tests that drive the menu bar: menus and items are found on the screen, the
# words of the bar's row and the rows of text of an open list, counted from the top. Sourced
# after lib.sh with $HERE set; not a test itself.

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
# Clicks the bar between x0 and x1 and prints the rows of its list once at least m show. Right
# after a file chooser has closed, a click on the bar is now and then not taken (the list never
# opens); it is given once more, after a wait long enough for a slow frame to have shown it.
open_bar_menu() {  # x0 x1 m
    click_at $((($1 + $2) / 2)) 10
    if ! wait_until -q -t 10 "a list of $3 rows" rows_shown $(($1 - 8)) $(($1 + 112)) 22 "$3"; then
        echo "the click on the menu bar at x $1 opened no list: it is given again" >&2
        click_at $((($1 + $2) / 2)) 10
    fi
    menu_rows $(($1 - 8)) $(($1 + 112)) "$3"
}
# Whether at least n rows of text (or with "fewer" after the arguments, fewer than n) show
# between x0 and x1 below y0 in a fresh screenshot; sets ROWS to them, "y0 y1" a row.
rows_shown() {  # x0 x1 y0 n [fewer]
    shot || return 1
    ROWS=$(screen rows "$WORK/shot.ppm" "$1" "$2" "$3" 560)
    WAIT_SEEN="rows $(echo $ROWS)"
    local n
    n=$(echo "$ROWS" | grep -c . || true)
    if [ "${5:-}" = fewer ]; then [ "$n" -lt "$4" ]; else [ "$n" -ge "$4" ]; fi
}
# The rows of text between x0 and x1 below the bar (or below y0); waits until there are at least
# n. Prints "y0 y1" a row.
menu_rows() {
    wait_until "a list of $3 rows between x $1 and $2" rows_shown "$1" "$2" "${4:-22}" "$3"
    echo "$ROWS"
}
# Waits until fewer than n rows of text show between x0 and x1 below the bar: the list closed.
menu_closed() { wait_until "the list between x $1 and $2 to close" rows_shown "$1" "$2" 22 "$3" fewer; }
# Opens the menu of the bar's n-th word, clicks its k-th row of m and waits for the menu to
# close: a click that came before the last one took effect could land on a list still shown.
# With "dialog" after them the item opens a file chooser, which holds the window's frames: the
# chooser is waited for instead.
choose() {
    local word=$1 m=$2 k=$3 then=${4:-} x0 x1 rows
    read -r x0 x1 <<<"$(bar_word "$word")"
    [ -n "$x0" ] || fail "no word $word in the menu bar"
    rows=$(open_bar_menu "$x0" "$x1" "$m")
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
    wait_until "the page's width along row $1 to change from ${2:-unknown}" width_changed "$1" "${2:-}"
    echo "$WAIT_SEEN"
}
width_changed() {
    WAIT_SEEN=$(white_runs "$1" 100 | head -1 | cut -d' ' -f1)
    [ -n "$WAIT_SEEN" ] && [ "$WAIT_SEEN" != "$2" ]
}
wait_file() { wait_until -t 30 "$1 to be written" test -s "$1"; }

# Opens File, clicks its k-th row, a submenu, and then the j-th of the submenu's m rows.
choose_in_file_submenu() {
    local k=$1 j=$2 m=$3 x0 x1 rows y arrow sub
    read -r x0 x1 <<<"$(bar_word 1)"
    [ -n "$x0" ] || fail "no word 1 in the menu bar"
    rows=$(open_bar_menu "$x0" "$x1" 10)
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
