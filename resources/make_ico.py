#!/usr/bin/env python3
"""Writes trevani.ico, the Windows form of the application icon APP_ICON, from the two XPM
pictures (app_icon_32.xpm, app_icon_16.xpm): one 32 x 32 and one 16 x 16 image, 16 colours each
(4 bits a pixel with a transparency mask). Run it from this folder after the pictures change;
its output is committed.
"""

import struct
import sys


def read_xpm(path):
    """The XPM's width, height and rows of (r, g, b) or None for a clear pixel."""
    strings = []
    with open(path, encoding="ascii") as xpm:
        for line in xpm:
            line = line.strip()
            if line.startswith('"'):
                strings.append(line[1 : line.index('"', 1)])
    width, height, ncolours, cpp = (int(v) for v in strings[0].split()[:4])
    colours = {}
    for entry in strings[1 : 1 + ncolours]:
        key, rest = entry[:cpp], entry[cpp:].split()
        value = rest[rest.index("c") + 1]
        if value.lower() == "none":
            colours[key] = None
        else:
            colours[key] = tuple(int(value[i : i + 2], 16) for i in (1, 3, 5))
    rows = []
    for row in strings[1 + ncolours : 1 + ncolours + height]:
        rows.append([colours[row[i * cpp : (i + 1) * cpp]] for i in range(width)])
    if len(rows) != height or any(len(r) != width for r in rows):
        sys.exit(f"{path}: the picture is not {width} x {height}")
    return width, height, rows


def dib(width, height, rows):
    """A 4-bit device-independent bitmap with its AND mask, as an .ico entry holds it."""
    palette = sorted({p for row in rows for p in row if p is not None})
    if len(palette) > 16:
        sys.exit(f"{len(palette)} colours, an icon of 16 colours holds at most 16")
    palette += [(0, 0, 0)] * (16 - len(palette))
    index = {colour: i for i, colour in enumerate(palette)}

    header = struct.pack(
        "<IiiHHIIiiII", 40, width, height * 2, 1, 4, 0, 0, 0, 0, 16, 0
    )
    colours = b"".join(struct.pack("BBBB", b, g, r, 0) for (r, g, b) in palette)

    def padded(data):
        return data + b"\0" * (-len(data) % 4)

    xor = b""
    mask = b""
    for row in reversed(rows):  # bottom-up
        nibbles = [0 if p is None else index[p] for p in row]
        xor += padded(bytes((nibbles[i] << 4) | nibbles[i + 1] for i in range(0, width, 2)))
        bits = 0
        packed = bytearray()
        for i, p in enumerate(row):
            bits = (bits << 1) | (1 if p is None else 0)
            if i % 8 == 7:
                packed.append(bits)
                bits = 0
        mask += padded(bytes(packed))
    return header + colours + xor + mask


def main():
    images = [read_xpm(name) for name in ("app_icon_32.xpm", "app_icon_16.xpm")]
    entries = [(w, h, dib(w, h, rows)) for (w, h, rows) in images]
    out = struct.pack("<HHH", 0, 1, len(entries))
    offset = 6 + 16 * len(entries)
    for width, height, data in entries:
        out += struct.pack("<BBBBHHII", width, height, 16, 0, 1, 4, len(data), offset)
        offset += len(data)
    out += b"".join(data for (_, _, data) in entries)
    with open("trevani.ico", "wb") as ico:
        ico.write(out)


if __name__ == "__main__":
    main()
