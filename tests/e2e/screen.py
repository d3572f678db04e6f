#!/usr/bin/env python3
"""Reads a screenshot (binary PPM, as `import … shot.ppm` writes it) as a user reads it: where
the words of a row of text lie, where the rows of text of a list lie, and the runs of one colour
along a line of pixels.

  screen.py words SHOT.ppm Y0 Y1 X0 X1     one line "x0 x1" per word of the band, left to right
  screen.py rows SHOT.ppm X0 X1 Y0 Y1      one line "y0 y1" per row of text in the band, top down
  screen.py runs SHOT.ppm Y R,G,B          one line "x0 x1" per run of that colour along row Y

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


if __name__ == "__main__":
    cmd, path, *rest = sys.argv[1:]
    shot = Shot(path)
    if cmd == "words":
        words(shot, *map(int, rest))
    elif cmd == "rows":
        rows(shot, *map(int, rest))
    elif cmd == "runs":
        runs(shot, int(rest[0]), rest[1])
    else:
        sys.exit(f"unknown command {cmd}")
