#!/usr/bin/env python3
"""Reads a screenshot as a user reads it: where the words of a row of text lie, where the rows
of text of a list lie, and the runs of one colour along a line of pixels.

  screen.py words SHOT.png Y0 Y1 X0 X1     one line "x0 x1" per word of the band, left to right
  screen.py rows SHOT.png X0 X1 Y0 Y1      one line "y0 y1" per row of text in the band, top down
  screen.py runs SHOT.png Y R,G,B          one line "x0 x1" per run of that colour along row Y

Text is what is light on the interface's dark ground: rows need a lighter touch than words,
because greyed items are drawn fainter. Words are ink separated by more than a space; rows are
ink separated by more than the gap between a letter and its dot.
"""
import subprocess
import sys


def load(path, x0, y0, x1, y1):
    w, h = x1 - x0, y1 - y0
    ppm = subprocess.run(["convert", path, "-crop", f"{w}x{h}+{x0}+{y0}", "+repage", "-depth", "8", "ppm:-"],
                         check=True, capture_output=True).stdout
    # P6, width, height, maxval, then the pixels.
    parts = ppm.split(maxsplit=4)
    width, height = int(parts[1]), int(parts[2])
    data = parts[4]
    return width, height, data


def luma(data, i):
    r, g, b = data[i], data[i + 1], data[i + 2]
    return 0.299 * r + 0.587 * g + 0.114 * b


def spans(marks, gap):
    """Runs of marked positions; runs with at most `gap` unmarked positions between them joined."""
    out = []
    for i, m in enumerate(marks):
        if not m:
            continue
        if out and i - out[-1][1] - 1 <= gap:
            out[-1][1] = i
        else:
            out.append([i, i])
    return out


def words(path, y0, y1, x0, x1):
    w, h, data = load(path, x0, y0, x1, y1)
    marks = [any(luma(data, 3 * (y * w + x)) > 160 for y in range(h)) for x in range(w)]
    for a, b in spans(marks, 10):
        print(a + x0, b + x0)


def rows(path, x0, x1, y0, y1):
    w, h, data = load(path, x0, y0, x1, y1)
    marks = [any(luma(data, 3 * (y * w + x)) > 120 for x in range(w)) for y in range(h)]
    for a, b in spans(marks, 2):
        print(a + y0, b + y0)


def runs(path, y, colour):
    want = tuple(int(c) for c in colour.split(","))
    w, h, data = load(path, 0, y, int(subprocess.run(["identify", "-format", "%w", path], check=True,
                                                     capture_output=True, text=True).stdout), y + 1)
    marks = [tuple(data[3 * x:3 * x + 3]) == want for x in range(w)]
    for a, b in spans(marks, 0):
        print(a, b)


if __name__ == "__main__":
    cmd, path, *rest = sys.argv[1:]
    if cmd == "words":
        words(path, *map(int, rest))
    elif cmd == "rows":
        rows(path, *map(int, rest))
    elif cmd == "runs":
        runs(path, int(rest[0]), rest[1])
    else:
        sys.exit(f"unknown command {cmd}")
