#!/usr/bin/env python3
"""Reads a screenshot (binary PPM, as `import … shot.ppm` writes it) as a user reads it: where
the words of a row of text lie, where the rows of text of a list lie, and the runs of one colour
along a line of pixels.

  screen.py words SHOT.ppm Y0 Y1 X0 X1     one line "x0 x1" per word of the band, left to right
  screen.py rows SHOT.ppm X0 X1 Y0 Y1      one line "y0 y1" per row of text in the band, top down
  screen.py runs SHOT.ppm Y R,G,B          one line "x0 x1" per run of that colour along row Y
  screen.py page SHOT.ppm                  "x y w h" of the white page on the canvas, if one shows

Text is what is light on the interface's dark ground: rows need a lighter touch than words,
because greyed items are drawn fainter. Words are ink separated by more than a space; rows are
ink separated by more than the gap between a letter and its dot.
"""
import sys


def load(path):
    with open(path, "rb") as f:
        data = f.read()
    # "P6", width, height, maxval (255), one white-space byte, then the pixels.
    fields, pos = [], 0
    while len(fields) < 4:
        while data[pos:pos + 1].isspace():
            pos += 1
        if data[pos:pos + 1] == b"#":
            pos = data.index(b"\n", pos)
            continue
        end = pos
        while not data[end:end + 1].isspace():
            end += 1
        fields.append(data[pos:end])
        pos = end
    if fields[0] != b"P6" or fields[3] != b"255":
        sys.exit(f"{path}: not an 8-bit binary PPM")
    return int(fields[1]), int(fields[2]), data[pos + 1:]


class Shot:
    def __init__(self, path):
        self.w, self.h, self.px = load(path)

    def luma(self, x, y):
        i = 3 * (y * self.w + x)
        return 0.299 * self.px[i] + 0.587 * self.px[i + 1] + 0.114 * self.px[i + 2]

    def rgb(self, x, y):
        i = 3 * (y * self.w + x)
        return tuple(self.px[i:i + 3])


def spans(marks, gap, offset):
    """Runs of marked positions; runs with at most `gap` unmarked positions between them joined."""
    out = []
    for i, m in enumerate(marks):
        if not m:
            continue
        if out and i - out[-1][1] - 1 <= gap:
            out[-1][1] = i
        else:
            out.append([i, i])
    for a, b in out:
        print(a + offset, b + offset)


def words(s, y0, y1, x0, x1):
    spans([any(s.luma(x, y) > 160 for y in range(y0, y1)) for x in range(x0, x1)], 10, x0)


def rows(s, x0, x1, y0, y1):
    spans([any(s.luma(x, y) > 120 for x in range(x0, x1)) for y in range(y0, y1)], 2, y0)


def runs(s, y, colour):
    want = tuple(int(c) for c in colour.split(","))
    spans([s.rgb(x, y) == want for x in range(s.w)], 0, 0)


def white_runs(s, y, least):
    """(x0, x1) of the runs of pure white along row y at least `least` pixels long."""
    row = s.px[3 * s.w * y:3 * s.w * (y + 1)]
    out, x = [], 0
    while True:
        a = row.find(b"\xff\xff\xff", 3 * x)
        if a < 0:
            return out
        a = -(-a // 3)  # the first whole pixel of the run
        b = a
        while b < s.w and row[3 * b:3 * b + 3] == b"\xff\xff\xff":
            b += 1
        if b - a >= least:
            out.append((a, b - 1))
        x = max(b, a + 1)


def page(s):
    """The page is the white sheet on the canvas: its top is the first row crossed by a white run of
    at least 100 pixels, its sides the widest reach of such runs (objects and windows on it break
    some rows, never all), and it goes down its left edge as long as that stays light (the
    pasteboard or the next page's gap is dark). Nothing is printed when no page shows."""
    rows = [(y, r) for y in range(s.h) for r in white_runs(s, y, 100)]
    if not rows:
        return
    top = rows[0][0]
    left = min(r[0] for _, r in rows)
    right = max(r[1] for _, r in rows)
    bottom = top
    while bottom + 1 < s.h and s.luma(left, bottom + 1) > 100:
        bottom += 1
    # The sheet's grey outline is drawn on its outermost pixels.
    print(left - 1, top - 1, right - left + 3, bottom - top + 3)


if __name__ == "__main__":
    cmd, path, *rest = sys.argv[1:]
    shot = Shot(path)
    if cmd == "words":
        words(shot, *map(int, rest))
    elif cmd == "rows":
        rows(shot, *map(int, rest))
    elif cmd == "runs":
        runs(shot, int(rest[0]), rest[1])
    elif cmd == "page":
        page(shot)
    else:
        sys.exit(f"unknown command {cmd}")
