#!/usr/bin/env python3
"""Takes screenshots of a window and reads them (binary PPM) as a user reads them: where the words
of a row of text lie, where the rows of text of a list lie, and the runs of one colour along a line
of pixels.

  screen.py grab WINDOW OUT                the window as the screen shows it, as a binary PPM, or
                                           as a PNG when OUT ends in .png; fails when it is gone
  screen.py px SHOT.ppm X Y                "r,g,b" of a pixel
  screen.py words SHOT.ppm Y0 Y1 X0 X1     one line "x0 x1" per word of the band, left to right
  screen.py rows SHOT.ppm X0 X1 Y0 Y1      one line "y0 y1" per row of text in the band, top down
  screen.py runs SHOT.ppm Y R,G,B          one line "x0 x1" per run of that colour along row Y
  screen.py page SHOT.ppm                  "x y w h" of the white page on the canvas, if one shows
  screen.py dark SHOT.ppm X Y W H          how many pixels of the rectangle are as dark as text
  screen.py red SHOT.ppm X Y W H           "n x" of the rectangle's red pixels (red well over
                                           green and blue): how many, and the rightmost's column
  screen.py box SHOT.ppm R,G,B             "w h x y" of the box around the pixels of that colour

Text is what is light on the interface's dark ground: rows need a lighter touch than words,
because greyed items are drawn fainter. Words are ink separated by more than a space; rows are
ink separated by more than the gap between a letter and its dot.
"""
import sys


class Display:
    """A connection to the X server through libX11, opened once: reading a window's pixels
    straight from the server is several times quicker than ImageMagick's import, and tests poll
    the screen all the time."""

    def __init__(self):
        import ctypes
        from ctypes import POINTER, Structure, c_char_p, c_int, c_uint, c_ulong, c_void_p

        class XImage(Structure):
            _fields_ = [("width", c_int), ("height", c_int), ("xoffset", c_int), ("format", c_int),
                        ("data", c_void_p), ("byte_order", c_int), ("bitmap_unit", c_int),
                        ("bitmap_bit_order", c_int), ("bitmap_pad", c_int), ("depth", c_int),
                        ("bytes_per_line", c_int), ("bits_per_pixel", c_int)]

        x = ctypes.CDLL("libX11.so.6")
        x.XOpenDisplay.restype = c_void_p
        x.XOpenDisplay.argtypes = [c_char_p]
        x.XGetGeometry.argtypes = [c_void_p, c_ulong] + [c_void_p] * 7
        x.XTranslateCoordinates.argtypes = [c_void_p, c_ulong, c_ulong, c_int, c_int] + [c_void_p] * 3
        x.XGetImage.restype = POINTER(XImage)
        x.XGetImage.argtypes = [c_void_p, c_ulong, c_int, c_int, c_uint, c_uint, c_ulong, c_int]
        x.XDestroyImage.argtypes = [POINTER(XImage)]
        # An X error (the window gone, or not shown) would end the process: it is noted instead.
        self.errors = []
        self.handler = ctypes.CFUNCTYPE(c_int, c_void_p, c_void_p)(lambda d, e: self.errors.append(e) or 0)
        x.XSetErrorHandler(self.handler)
        self.x, self.ctypes = x, ctypes
        self.d = x.XOpenDisplay(None)
        if not self.d:
            sys.exit("cannot open the display")

    def grab(self, window, out):
        x, d, ctypes = self.x, self.d, self.ctypes
        from ctypes import byref, c_int, c_uint, c_ulong
        self.errors.clear()
        root, wx, wy, w, h, rw, rh = c_ulong(), c_int(), c_int(), c_uint(), c_uint(), c_uint(), c_uint()
        scrap, child = c_uint(), c_ulong()
        if not x.XGetGeometry(d, window, byref(root), byref(wx), byref(wy), byref(w), byref(h), byref(scrap), byref(scrap)):
            sys.exit(f"no window {window:#x}")
        x.XGetGeometry(d, root.value, byref(child), byref(wx), byref(wy), byref(rw), byref(rh), byref(scrap), byref(scrap))
        x.XTranslateCoordinates(d, window, root.value, 0, 0, byref(wx), byref(wy), byref(child))
        # Only the part on the screen can be read.
        x0, y0 = max(0, -wx.value), max(0, -wy.value)
        w = min(w.value, rw.value - wx.value) - x0
        h = min(h.value, rh.value - wy.value) - y0
        img = x.XGetImage(d, window, x0, y0, w, h, 0xFFFFFFFF, 2) if w > 0 and h > 0 else None
        if not img or self.errors:
            sys.exit(f"window {window:#x} could not be read")
        im = img.contents
        if im.bits_per_pixel != 32 or im.byte_order != 0:
            sys.exit(f"a screen of {im.bits_per_pixel} bits a pixel, byte order {im.byte_order}")
        stride = im.bytes_per_line
        raw = ctypes.string_at(im.data, stride * h)
        x.XDestroyImage(img)
        if stride != 4 * w:
            raw = b"".join(raw[y * stride:y * stride + 4 * w] for y in range(h))
        rgb = bytearray(3 * w * h)
        rgb[0::3], rgb[1::3], rgb[2::3] = raw[2::4], raw[1::4], raw[0::4]
        with open(out, "wb") as f:
            f.write(png(w, h, rgb) if out.endswith(".png") else b"P6\n%d %d\n255\n" % (w, h) + rgb)
        if not out.endswith(".png"):
            SHOTS[out] = (stamp(out), Shot(w=w, h=h, px=bytes(rgb)))


def png(w, h, rgb):
    import struct
    import zlib

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))

    rows = b"".join(b"\0" + rgb[3 * w * y:3 * w * (y + 1)] for y in range(h))
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 2, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(rows, 1)) + chunk(b"IEND", b""))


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
    def __init__(self, path=None, **given):
        if path:
            self.w, self.h, self.px = load(path)
        else:
            self.w, self.h, self.px = given["w"], given["h"], given["px"]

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


def rect(s, x, y, w, h):
    """The pixels of a rectangle, clipped to the picture, as (r, g, b, column) row by row."""
    for yy in range(max(0, y), min(s.h, y + h)):
        a, b = max(0, x), min(s.w, x + w)
        row = s.px[3 * (yy * s.w + a):3 * (yy * s.w + b)]
        yield from zip(row[0::3], row[1::3], row[2::3], range(a, b))


def dark(s, x, y, w, h):
    """ImageMagick's "-colorspace gray -threshold 45%", counted: Rec. 709 luma of the stored
    values at most 45 % of white."""
    print(sum(1 for r, g, b, _ in rect(s, x, y, w, h) if 0.212656 * r + 0.715158 * g + 0.072186 * b <= 114.75))


def red(s, x, y, w, h):
    cols = [c for r, g, b, c in rect(s, x, y, w, h) if r > g + 60 and r > b + 60]
    print(len(cols), max(cols, default=0))


def box(s, colour):
    want = bytes(int(c) for c in colour.split(","))
    xs, ys = [], []
    for y in range(s.h):
        row = s.px[3 * s.w * y:3 * s.w * (y + 1)]
        first, i = None, row.find(want)
        while i >= 0 and i % 3:
            i = row.find(want, i + 1)
        if i < 0:
            continue
        j = row.rfind(want)
        while j % 3:
            j = row.rfind(want, 0, j + 2)
        xs += [i // 3, j // 3]
        ys.append(y)
    if ys:
        print(max(xs) - min(xs) + 1, ys[-1] - ys[0] + 1, min(xs), ys[0])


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


DISPLAY = None
# The screenshots the reader took or read, by path, with the file's size and time then: a file
# still so is not read again.
SHOTS = {}


def stamp(path):
    import os
    st = os.stat(path)
    return st.st_size, st.st_mtime_ns


def run(cmd, path, *rest):
    global DISPLAY
    if cmd == "grab":
        DISPLAY = DISPLAY or Display()
        DISPLAY.grab(int(path, 0), rest[0])
        return
    now = stamp(path)
    if path not in SHOTS or SHOTS[path][0] != now:
        SHOTS[path] = (now, Shot(path))
    shot = SHOTS[path][1]
    if cmd == "px":
        print(",".join(map(str, shot.rgb(*map(int, rest)))))
        return
    if cmd == "words":
        words(shot, *map(int, rest))
    elif cmd == "rows":
        rows(shot, *map(int, rest))
    elif cmd == "runs":
        runs(shot, int(rest[0]), rest[1])
    elif cmd == "page":
        page(shot)
    elif cmd == "dark":
        dark(shot, *map(int, rest))
    elif cmd == "red":
        red(shot, *map(int, rest))
    elif cmd == "box":
        box(shot, rest[0])
    else:
        sys.exit(f"unknown command {cmd}")


def serve():
    """Answers commands, one a line with its arguments split by tabs, as long as standard input
    lasts: each answer is the command's output and then a line of the record separator and its
    status. One process for the whole test spares a start-up for each look at the screen."""
    import io
    out = sys.stdout
    while line := sys.stdin.readline():
        status, sys.stdout = 0, io.StringIO()
        try:
            run(*line.rstrip("\n").split("\t"))
        except SystemExit as e:
            status = e.code if isinstance(e.code, int) else 1
            if not isinstance(e.code, int) and e.code is not None:
                print(e.code, file=sys.stderr)
        except Exception as e:
            status = 1
            print(f"{line.strip()}: {e!r}", file=sys.stderr)
        text, sys.stdout = sys.stdout.getvalue(), out
        out.write(f"{text}\x1e{status}\n")
        out.flush()


if __name__ == "__main__":
    if sys.argv[1:] == ["serve"]:
        serve()
    else:
        run(*sys.argv[1:])
