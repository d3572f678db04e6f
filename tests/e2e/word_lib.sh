# Helpers for window tests on the "text" project (make_project OUT.pgr text): "Heavy type" at 48
# points in a frame whose corner is at page point (100, 100), the word "Heavy" in x 473..632 on
# the line through y 217. Sourced after lib.sh; not a test itself.

marker=230,90,90      # the top ruler's mark of the pointer
word="160x52+477+192" # the word's box, right of the frame's edge and its handles

# The word's box in the latest screenshot, as a file of its own.
word_box() { convert "$WORK/shot.png" -crop "$word" +repage "$1"; }
# The mean grey of a picture: darker text gives a lower number.
grey() { convert "$1" -colorspace Gray -format '%[fx:mean]' info:; }

# The pointer moves along the word's line; each step waits for the frame that shows the pointer
# there (the ruler's mark, at the ruler's height while the frame is edited).
move_to() {
    point_at "$1" 217
    wait_pixel "$1" 155 "$marker"
}

# A drag from the word's first letter to past its last selects it.
select_word() {
    move_to 481
    xdotool mousedown 1
    move_to 483
    move_to 530
    move_to 580
    move_to 631
    xdotool mouseup 1
    move_to 700
}
