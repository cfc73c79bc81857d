#!/usr/bin/env python3
"""Writes the program's icon as a Windows .ico file for the executable's resources.

The images are the ones assets/make_icon.py draws, in one icon group of eight:
256, 128, 64, 48, 32 and 16 pixels square in 32-bit colour (the 256 one stored as
PNG, as Windows expects at that size), and 32 and 16 pixels square in 8-bit colour
with a palette of their own and a transparency mask. Plain Python.

    make_windows_icon.py dialwise.ico
"""
import argparse
import os
import struct
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from make_icon import draw_icon, png_bytes, write_if_changed  # noqa: E402

TRUE_COLOUR_SIZES = (256, 128, 64, 48, 32, 16)
PALETTE_SIZES = (32, 16)
OPAQUE = 128  # an 8-bit image shows a pixel from this alpha up


def row_bytes(bits_per_row):
    """A DIB row is padded to whole 32-bit words."""
    return (bits_per_row + 31) // 32 * 4


def and_mask(canvas):
    """1 where the pixel is transparent, bottom row first."""
    s = canvas.size
    out = bytearray()
    for y in reversed(range(s)):
        row = bytearray(row_bytes(s))
        for x in range(s):
            if canvas.rgba(x, y)[3] < OPAQUE:
                row[x // 8] |= 0x80 >> (x % 8)
        out += row
    return bytes(out)


def dib_header(size, bits, colours):
    # The height counts the colour image and the mask together.
    return struct.pack('<IiiHHIIiiII', 40, size, size * 2, 1, bits, 0, 0, 0, 0, colours, 0)


def true_colour_image(canvas):
    s = canvas.size
    if s == 256:
        return png_bytes(canvas)
    pixels = bytearray()
    for y in reversed(range(s)):
        for x in range(s):
            r, g, b, a = canvas.rgba(x, y)
            pixels += bytes((b, g, r, a))
    return dib_header(s, 32, 0) + bytes(pixels) + and_mask(canvas)


def median_cut(colours, count):
    """At most `count` representative colours for a list of (r, g, b)."""
    boxes = [list(colours)]
    while len(boxes) < count:
        # Split the box with the widest channel range.
        best, channel, spread = None, 0, -1
        for i, box in enumerate(boxes):
            if len(box) < 2:
                continue
            for c in range(3):
                values = [p[c] for p in box]
                if max(values) - min(values) > spread:
                    best, channel, spread = i, c, max(values) - min(values)
        if best is None or spread == 0:
            break
        box = sorted(boxes.pop(best), key=lambda p: p[channel])
        half = len(box) // 2
        boxes += [box[:half], box[half:]]
    palette = []
    for box in boxes:
        n = len(box)
        palette.append(tuple(round(sum(p[c] for p in box) / n) for c in range(3)))
    return palette


def nearest(palette, colour):
    return min(range(len(palette)),
               key=lambda i: sum((palette[i][c] - colour[c]) ** 2 for c in range(3)))


def palette_image(canvas):
    s = canvas.size
    opaque = [canvas.rgba(x, y)[:3] for y in range(s) for x in range(s)
              if canvas.rgba(x, y)[3] >= OPAQUE]
    # Entry 0 stays black for the transparent pixels; the mask hides them.
    palette = [(0, 0, 0)] + median_cut(opaque, 255)
    palette += [(0, 0, 0)] * (256 - len(palette))
    index_of = {}
    pixels = bytearray()
    for y in reversed(range(s)):
        row = bytearray(row_bytes(s * 8))
        for x in range(s):
            r, g, b, a = canvas.rgba(x, y)
            if a >= OPAQUE:
                key = (r, g, b)
                if key not in index_of:
                    index_of[key] = 1 + nearest(palette[1:], key)
                row[x] = index_of[key]
        pixels += row
    table = b''.join(bytes((b, g, r, 0)) for r, g, b in palette)
    return dib_header(s, 8, 256) + table + bytes(pixels) + and_mask(canvas)


def ico_bytes(images):
    """images: (size, bits, data) in the order the group lists them."""
    header = struct.pack('<HHH', 0, 1, len(images))
    offset = len(header) + 16 * len(images)
    entries, blobs = b'', b''
    for size, bits, data in images:
        dimension = 0 if size == 256 else size  # 0 stands for 256
        entries += struct.pack('<BBBBHHII', dimension, dimension, 0, 0, 1, bits, len(data),
                               offset)
        blobs += data
        offset += len(data)
    return header + entries + blobs


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument('ico', help='the .ico file to write')
    args = parser.parse_args()
    canvases = {size: draw_icon(size) for size in TRUE_COLOUR_SIZES}
    images = [(size, 32, true_colour_image(canvases[size])) for size in TRUE_COLOUR_SIZES]
    images += [(size, 8, palette_image(canvases[size])) for size in PALETTE_SIZES]
    write_if_changed(args.ico, ico_bytes(images))


if __name__ == '__main__':
    main()
