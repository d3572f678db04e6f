# Helpers for window tests on the "text" project (make_project OUT.pgr text): "Heavy type" at 48
# points in a frame whose corner is at page point (100, 100); with the page's corner found on the
# screen (find_page in lib.sh, called first), the word "Heavy" stands 102..261 right of the
# page's left edge on the line 123 below its top. Sourced after lib.sh; not a test itself.

marker=230,90,90 # the top ruler's mark of the pointer
word_x=$((PAGE_X + 106)) # the word's box, right of the frame's edge and its handles
line_y=$((PAGE_Y + 123)) # the line through the word
word="160x52+$word_x+$((line_y - 25))"
frame_band="393x60+$((PAGE_X + 103))+$((PAGE_Y + 103))" # inside the frame's edges, around the line

# The word's box in the latest screenshot, as a file of its own.
word_box() { convert "$WORK/shot.ppm" -crop "$word" +repage "$1"; }
# The mean grey of a picture: darker text gives a lower number.
grey() { convert "$1" -colorspace Gray -format '%[fx:mean]' info:; }

# The pointer moves along the word's line; each step waits for the frame that shows the pointer
# there (the ruler's mark, at the ruler's height while the frame is edited). Steps are given
# from the word's left edge.
move_to() {
    point_at $((word_x + $1)) "$line_y"
    wait_pixel $((word_x + $1)) 155 "$marker"
}

# A drag from the word's first letter to past its last selects it; the pointer stops short of
# the Wrap window, which lies over the ruler from x 660 while the frame is edited.
select_word() {
    move_to 4
    xdotool mousedown 1
    move_to 6
    move_to 53
    move_to 103
    move_to 154
    xdotool mouseup 1
    move_to 170
}

# A double-click on the word edits its frame (the Font group's button then shows on).
edit_words() { edit_text_frame $((word_x + 63)) "$line_y" 12 64; }

# The Wrap window lies over the frame's line and the ruler while the frame is edited: a click on
# its title's arrow folds it away, and the page shows again under its body.
fold_wrap_window() {
    for _ in $(seq 1 20); do
        xdotool mousemove --window "$wid" 672 120 click 1
        wait_until -q -t 8 "the Wrap window to fold" pixel_is 700 302 255,255,255 && return 0
    done
    fail "the Wrap window did not fold"
}
