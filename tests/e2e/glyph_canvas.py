#!/usr/bin/env python3
"""Finds the font editor's glyph canvas and its outline's points in a screenshot (binary PPM).

  glyph_canvas.py canvas SHOT.ppm          "x y": the canvas's top left corner
  glyph_canvas.py apex SHOT.ppm X Y        "x y": the centre of the topmost point square drawn on
                                           the canvas whose corner is X Y
  glyph_canvas.py selected SHOT.ppm X Y    exit 0 when the pixel at X Y has the link colour
"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from screen import load  # noqa: E402

SIDE = 280


def main():
    mode, path = sys.argv[1], sys.argv[2]
    w, h, px = load(path)

    def at(x, y):
        i = 3 * (y * w + x)
        return tuple(px[i:i + 3])

    def same(a, b):
        # The window is slightly see-through: its colours shift a little over what lies behind.
        return all(abs(p - q) <= 3 for p, q in zip(a, b))

    if mode == "canvas":
        # The first row holding 280 pixels of one colour crossed by nothing wider than 3 pixels
        # (the advance line); the top is where that colour starts above the row.
        for y in range(24, h):
            x = 0
            while x < w:
                c = at(x, y)
                e, gap = x, 0
                while e + 1 < w and gap <= 3:
                    gap = 0 if same(at(e + 1, y), c) else gap + 1
                    e += 1
                e -= gap
                if e - x + 1 == SIDE:
                    top = y
                    while top > 0 and same(at(x + 20, top - 1), c):
                        top -= 1
                    print(x, top)
                    return 0
                x = e + 1
        return 1
    left, top = int(sys.argv[3]), int(sys.argv[4])
    if mode == "apex":
        # Points are 6-pixel squares in the text colour (white); the outline is thinner.
        for y in range(top + 2, top + SIDE - 2):
            xs = [x for x in range(left + 2, left + SIDE - 2) if min(at(x, y)) > 230]
            if xs:
                end = xs[0]
                while end + 1 in xs:
                    end += 1
                print((xs[0] + end) // 2, y + 3)
                return 0
        return 1
    if mode == "selected":
        r, g, b = at(left, top)
        return 0 if b > 200 and b > r + 100 else 1
    return 2


sys.exit(main())
