#!/usr/bin/env python3
"""Draws the application icon APP_ICON: a gloved hand pointing up, with the orange bend sensor
along its index finger, on a blue tile with a yellow tilt arc. Writes the 32 x 32 and the 16 x 16
picture as XPM files of 16 colours or fewer (the icon is drawn here, not by hand, so that both
sizes stay alike), and the larger sizes a desktop asks for (48, 64, 128 and 256 pixels) as PNG
files, drawn from the same shapes with smooth edges and lines as thick as the size can carry.
Run it from this folder after changing the drawing; its output is committed.
"""

import struct
import zlib

PALETTE = [
    (" ", "None"),
    (".", "#16233F"),  # tile edge
    ("b", "#2B55A3"),  # tile
    ("B", "#3A6FD0"),  # tile, lit half
    ("c", "#86B8F2"),  # tile highlight
    ("k", "#151515"),  # hand outline
    ("w", "#FFFFFF"),  # glove, lit
    ("g", "#DADDE6"),  # glove
    ("G", "#9EA3B3"),  # glove shade
    ("o", "#F28C28"),  # bend sensor
    ("O", "#B85A12"),  # bend sensor, shade
    ("y", "#FFD34D"),  # tilt arc
]


def rounded_rect(x, y, x0, y0, x1, y1, r):
    """Inside the rectangle [x0, x1] x [y0, y1] with corners rounded by r."""
    if x < x0 or x > x1 or y < y0 or y > y1:
        return False
    cx = min(max(x, x0 + r), x1 - r)
    cy = min(max(y, y0 + r), y1 - r)
    return (x - cx) ** 2 + (y - cy) ** 2 <= r * r


def ellipse(x, y, cx, cy, rx, ry):
    return ((x - cx) / rx) ** 2 + ((y - cy) / ry) ** 2 <= 1.0


# The drawing, in units of a 32-pixel square; each pixel samples its centre.
def tile(x, y):
    return rounded_rect(x, y, 0.5, 0.5, 31.5, 31.5, 6)


FINGER_GAPS = (17.0, 20.5, 24.0)  # between index, middle, ring and little finger


def hand(x, y):
    index = rounded_rect(x, y, 12.0, 2.5, 17.0, 19.0, 2.5)
    middle = rounded_rect(x, y, 16.5, 12.0, 21.0, 20.0, 2.0)
    ring = rounded_rect(x, y, 20.0, 13.0, 24.5, 20.0, 2.0)
    little = rounded_rect(x, y, 23.5, 14.5, 27.0, 21.0, 1.8)
    palm = rounded_rect(x, y, 10.0, 16.0, 26.0, 27.0, 4.0)
    thumb = ellipse(x, y, 9.0, 20.0, 3.2, 4.5)
    cuff = rounded_rect(x, y, 11.5, 25.0, 24.5, 30.5, 1.0)
    return index or middle or ring or little or palm or thumb or cuff


def sensor(x, y):
    return 13.8 <= x <= 15.2 and 5.5 <= y <= 17.0


def arc(x, y):
    # A double arrow beside the fingertip, left and right: the pointer follows the tilt.
    cx, cy = 24.0, 7.0
    shaft = abs(y - cy) <= 0.8 and abs(x - cx) <= 4.5
    head = abs(x - cx) >= 2.5 and abs(x - cx) <= 6.0 and abs(y - cy) <= (6.0 - abs(x - cx)) * 0.9
    return shaft or head


# The double arrow at 16 x 16, drawn pixel by pixel: a scaled one does not read at that size.
SMALL_ARROW = [" y   y ", "yyyyyyy", " y   y "]


def picture(size):
    scale = 32.0 / size
    grid = [[" "] * size for _ in range(size)]
    inside = [[False] * size for _ in range(size)]
    for j in range(size):
        for i in range(size):
            x, y = (i + 0.5) * scale, (j + 0.5) * scale
            inside[j][i] = hand(x, y)
            if tile(x, y):
                if not tile(x - scale, y) or not tile(x + scale, y) or not tile(
                        x, y - scale) or not tile(x, y + scale):
                    grid[j][i] = "."
                elif x + y < 20 and size == 32:
                    grid[j][i] = "c"
                elif x < y:
                    grid[j][i] = "b"
                else:
                    grid[j][i] = "B"
            if size == 32 and arc(x, y):
                grid[j][i] = "y"
    if size == 16:
        for j, row in enumerate(SMALL_ARROW):
            for i, c in enumerate(row):
                if c != " ":
                    grid[2 + j][8 + i] = c
    for j in range(size):
        for i in range(size):
            if not inside[j][i]:
                continue
            x, y = (i + 0.5) * scale, (j + 0.5) * scale
            edge = any(not (0 <= j + dj < size and 0 <= i + di < size and inside[j + dj][i + di])
                       for dj, di in ((0, 1), (1, 0), (0, -1), (-1, 0)))
            if edge:
                grid[j][i] = "k"
            elif sensor(x, y):
                grid[j][i] = "O" if x > 14.6 else "o"
            elif 25.5 <= y:
                grid[j][i] = "G"
            elif x > 23.0 or (x > 18.0 and y > 22.5):
                grid[j][i] = "G"
            elif x < 12.5 or y < 9.0 or (y < 14.0 and x < 14.0):
                grid[j][i] = "w"
            else:
                grid[j][i] = "g"
    # Lines between the curled fingers, down to the knuckles.
    for gap in FINGER_GAPS if size == 32 else FINGER_GAPS[1:2]:
        i = int(gap / scale)
        for j in range(size):
            y = (j + 0.5) * scale
            if y < 19.5 and 0 < i < size - 1 and inside[j][i] and grid[j][i] != "k":
                grid[j][i] = "k"
    return ["".join(row) for row in grid]


def write_xpm(path, name, rows):
    used = {c for row in rows for c in row}
    colours = [(c, v) for c, v in PALETTE if c in used]
    assert len(colours) <= 16
    with open(path, "w") as out:
        out.write("/* XPM */\n")
        out.write("/* APP_ICON, %d x %d: written by make_icons.py */\n" % (len(rows), len(rows)))
        out.write("const char* const %s[] = {\n" % name)
        out.write('"%d %d %d 1",\n' % (len(rows[0]), len(rows), len(colours)))
        for c, v in colours:
            out.write('"%s c %s",\n' % (c, v))
        for k, row in enumerate(rows):
            out.write('"%s"%s\n' % (row, "," if k + 1 < len(rows) else ""))
        out.write("};\n")


COLOURS = {c: None if v == "None" else tuple(int(v[i:i + 2], 16) for i in (1, 3, 5))
           for c, v in PALETTE}


def shrunk_hand(x, y, w):
    """The hand with every part drawn w units smaller: what is in the hand but not in this is its
    outline, and the parts come apart where they only touch (the fingers)."""
    index = rounded_rect(x, y, 12.0 + w, 2.5 + w, 17.0 - w, 19.0 - w, 2.5)
    middle = rounded_rect(x, y, 16.5 + w, 12.0 + w, 21.0 - w, 20.0 - w, 2.0)
    ring = rounded_rect(x, y, 20.0 + w, 13.0 + w, 24.5 - w, 20.0 - w, 2.0)
    little = rounded_rect(x, y, 23.5 + w, 14.5 + w, 27.0 - w, 21.0 - w, 1.8)
    palm = rounded_rect(x, y, 10.0 + w, 16.0 + w, 26.0 - w, 27.0 - w, 4.0 - w)
    thumb = ellipse(x, y, 9.0, 20.0, 3.2 - w, 4.5 - w)
    cuff = rounded_rect(x, y, 11.5 + w, 25.0 + w, 24.5 - w, 30.5 - w, 1.0)
    return index or middle or ring or little or palm or thumb or cuff


def colour_at(x, y, w):
    """The colour letter of the point (x, y) of the drawing, with lines w units wide."""
    if hand(x, y):
        if not shrunk_hand(x, y, w):
            return "k"
        for gap in FINGER_GAPS:
            if abs(x - (gap + 0.5)) <= w / 2 and y < 19.5:
                return "k"
        if sensor(x, y):
            return "O" if x > 14.6 else "o"
        if 25.5 <= y or x > 23.0 or (x > 18.0 and y > 22.5):
            return "G"
        if x < 12.5 or y < 9.0 or (y < 14.0 and x < 14.0):
            return "w"
        return "g"
    if not tile(x, y):
        return " "
    if not rounded_rect(x, y, 0.5 + w, 0.5 + w, 31.5 - w, 31.5 - w, 6 - w):
        return "."
    if arc(x, y):
        return "y"
    if x + y < 20:
        return "c"
    return "b" if x < y else "B"


def smooth_picture(size, samples=4):
    """Rows of (r, g, b, a) at `size` pixels: each pixel the mean of samples x samples points."""
    unit = size / 32.0  # pixels a unit of the drawing
    w = max(0.5, 1.2 / unit)  # lines never thinner than a pixel and a bit
    rows = []
    for j in range(size):
        row = []
        for i in range(size):
            r = g = b = a = 0
            for sj in range(samples):
                for si in range(samples):
                    x = (i + (si + 0.5) / samples) / unit
                    y = (j + (sj + 0.5) / samples) / unit
                    colour = COLOURS[colour_at(x, y, w)]
                    if colour is not None:
                        r, g, b, a = r + colour[0], g + colour[1], b + colour[2], a + 1
            n = samples * samples
            row.append((r // a, g // a, b // a, 255 * a // n) if a else (0, 0, 0, 0))
        rows.append(row)
    return rows


def write_png(path, rows):
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))

    raw = b"".join(b"\0" + bytes(v for pixel in row for v in pixel) for row in rows)
    header = struct.pack(">IIBBBBB", len(rows[0]), len(rows), 8, 6, 0, 0, 0)
    with open(path, "wb") as out:
        out.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) +
                  chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


LARGE_SIZES = (48, 64, 128, 256)

if __name__ == "__main__":
    write_xpm("app_icon_32.xpm", "APP_ICON_xpm", picture(32))
    write_xpm("app_icon_16.xpm", "APP_ICON_16_xpm", picture(16))
    for size in LARGE_SIZES:
        write_png("trevani-%d.png" % size, smooth_picture(size, 4 if size <= 128 else 3))
