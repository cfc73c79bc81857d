#!/usr/bin/env python3
"""Draws the program's icon: a bench meter with an amber bumper, a dark body, a
green seven-segment "8.8" readout and a rotary selector. Each size is drawn on its
own (anti-aliased from signed distances), with less detail at the small sizes.

Writes the 32-bit images as a C++ source in _NET_WM_ICON layout and PNG files for
the hicolor icon theme. Plain Python: zlib and struct only.

    make_icon.py --cpp icon_images.cpp --png-dir icons/hicolor
"""
import argparse
import math
import os
import struct
import zlib

SIZES = (256, 128, 64, 48, 32, 16)

AMBER = (240, 160, 32)
AMBER_DARK = (196, 120, 16)
BODY_TOP = (52, 60, 72)
BODY_BOTTOM = (28, 33, 41)
GLASS = (8, 26, 16)
LIT = (64, 240, 120)
UNLIT = (16, 54, 30)
KNOB_RING = (96, 104, 116)
KNOB = (44, 50, 60)
POINTER = (240, 160, 32)
TICK = (170, 176, 186)
JACK_RING = (120, 126, 136)
JACK_BLACK = (16, 16, 18)
JACK_RED = (200, 40, 40)


# Signed distances (negative inside) in icon units, 0..1 across the image.
def rounded_box(px, py, cx, cy, hw, hh, r):
    qx = abs(px - cx) - hw + r
    qy = abs(py - cy) - hh + r
    outside = math.hypot(max(qx, 0.0), max(qy, 0.0))
    return outside + min(max(qx, qy), 0.0) - r


def circle(px, py, cx, cy, r):
    return math.hypot(px - cx, py - cy) - r


def capsule(px, py, ax, ay, bx, by, r):
    dx, dy = bx - ax, by - ay
    t = ((px - ax) * dx + (py - ay) * dy) / (dx * dx + dy * dy)
    t = min(1.0, max(0.0, t))
    return math.hypot(px - ax - t * dx, py - ay - t * dy) - r


class Canvas:
    """Straight-alpha RGBA pixels, painted shape by shape."""

    def __init__(self, size):
        self.size = size
        self.px = [[0.0, 0.0, 0.0, 0.0] for _ in range(size * size)]

    def paint(self, distance, colour, box, opacity=1.0):
        """Paints where distance(x, y) < 0; box = (x0, y0, x1, y1) in icon units
        bounds the shape so that only nearby pixels are evaluated."""
        s = self.size
        pixel = 1.0 / s
        x0 = max(0, int(box[0] * s) - 2)
        y0 = max(0, int(box[1] * s) - 2)
        x1 = min(s, int(box[2] * s) + 3)
        y1 = min(s, int(box[3] * s) + 3)
        for y in range(y0, y1):
            v = (y + 0.5) * pixel
            for x in range(x0, x1):
                u = (x + 0.5) * pixel
                d = distance(u, v)
                cover = min(1.0, max(0.0, 0.5 - d / pixel)) * opacity
                if cover <= 0.0:
                    continue
                c = colour(u, v) if callable(colour) else colour
                p = self.px[y * s + x]
                a = cover + p[3] * (1.0 - cover)
                for i in range(3):
                    p[i] = (c[i] * cover + p[i] * p[3] * (1.0 - cover)) / a
                p[3] = a

    def rgba(self, x, y):
        p = self.px[y * self.size + x]
        return tuple(int(round(min(255.0, max(0.0, v)))) for v in p[:3]) + (
            int(round(p[3] * 255.0)),)


def mix(a, b, t):
    return tuple(a[i] + (b[i] - a[i]) * t for i in range(3))


# Segment ends of a seven-segment digit in a unit cell (0..1 wide, 0..1 high).
SEGMENTS = {
    'a': ((0.18, 0.0), (0.82, 0.0)),
    'b': ((1.0, 0.1), (1.0, 0.42)),
    'c': ((1.0, 0.58), (1.0, 0.9)),
    'd': ((0.18, 1.0), (0.82, 1.0)),
    'e': ((0.0, 0.58), (0.0, 0.9)),
    'f': ((0.0, 0.1), (0.0, 0.42)),
    'g': ((0.18, 0.5), (0.82, 0.5)),
}


def digit(canvas, left, top, width, height, thickness, lit_segments, slant):
    def place(sx, sy):
        y = top + sy * height
        return left + sx * width + (top + height - y) * slant, y

    for name, (start, end) in SEGMENTS.items():
        ax, ay = place(*start)
        bx, by = place(*end)
        colour = LIT if name in lit_segments else UNLIT
        r = thickness / 2
        canvas.paint(lambda u, v, ax=ax, ay=ay, bx=bx, by=by: capsule(u, v, ax, ay, bx, by, r),
                     colour, (min(ax, bx) - r, min(ay, by) - r, max(ax, bx) + r, max(ay, by) + r))


def draw_icon(size):
    c = Canvas(size)
    small = size <= 24
    medium = size <= 40

    # Bumper and body.
    c.paint(lambda u, v: rounded_box(u, v, 0.5, 0.5, 0.40, 0.48, 0.12),
            lambda u, v: mix(AMBER, AMBER_DARK, v), (0.10, 0.02, 0.90, 0.98))
    c.paint(lambda u, v: rounded_box(u, v, 0.5, 0.5, 0.335, 0.42, 0.07),
            lambda u, v: mix(BODY_TOP, BODY_BOTTOM, v), (0.16, 0.08, 0.84, 0.92))

    # Readout.
    c.paint(lambda u, v: rounded_box(u, v, 0.5, 0.29, 0.28, 0.14, 0.035),
            GLASS, (0.22, 0.15, 0.78, 0.43))
    if small:
        c.paint(lambda u, v: rounded_box(u, v, 0.5, 0.29, 0.19, 0.055, 0.02),
                LIT, (0.31, 0.23, 0.69, 0.35))
    elif medium:
        digit(c, 0.41, 0.20, 0.16, 0.18, 0.055, 'abcdefg', 0.0)
    else:
        thickness = 0.032
        digit(c, 0.285, 0.205, 0.14, 0.17, thickness, 'abcdefg', 0.09)
        digit(c, 0.545, 0.205, 0.14, 0.17, thickness, 'abcdefg', 0.09)
        c.paint(lambda u, v: circle(u, v, 0.475, 0.375, 0.021), LIT, (0.45, 0.35, 0.50, 0.40))

    # Rotary selector with its pointer.
    knob_y = 0.66
    c.paint(lambda u, v: circle(u, v, 0.5, knob_y, 0.145), KNOB_RING,
            (0.35, knob_y - 0.15, 0.65, knob_y + 0.15))
    c.paint(lambda u, v: circle(u, v, 0.5, knob_y, 0.115), KNOB,
            (0.38, knob_y - 0.12, 0.62, knob_y + 0.12))
    angle = math.radians(-50)
    tip_x = 0.5 + 0.10 * math.sin(angle) * -1
    tip_y = knob_y - 0.10 * math.cos(angle)
    pointer_r = 0.035 if medium else 0.022
    c.paint(lambda u, v: capsule(u, v, 0.5, knob_y, tip_x, tip_y, pointer_r), POINTER,
            (0.45, knob_y - 0.13, 0.62, knob_y + 0.05))
    if size >= 64:
        for degrees in (-100, -50, 0, 50, 100):
            a = math.radians(degrees)
            tx = 0.5 + 0.185 * math.sin(a)
            ty = knob_y - 0.185 * math.cos(a)
            c.paint(lambda u, v, tx=tx, ty=ty: circle(u, v, tx, ty, 0.012), TICK,
                    (tx - 0.02, ty - 0.02, tx + 0.02, ty + 0.02))
    if not medium:
        for jx, inner in ((0.36, JACK_BLACK), (0.5, JACK_BLACK), (0.64, JACK_RED)):
            c.paint(lambda u, v, jx=jx: circle(u, v, jx, 0.865, 0.036), JACK_RING,
                    (jx - 0.04, 0.82, jx + 0.04, 0.91))
            c.paint(lambda u, v, jx=jx: circle(u, v, jx, 0.865, 0.022), inner,
                    (jx - 0.03, 0.84, jx + 0.03, 0.89))
    return c


def png_bytes(canvas):
    s = canvas.size
    raw = bytearray()
    for y in range(s):
        raw.append(0)  # filter: none
        for x in range(s):
            raw.extend(canvas.rgba(x, y))

    def chunk(kind, data):
        body = kind + data
        return struct.pack('>I', len(data)) + body + struct.pack('>I', zlib.crc32(body))

    header = struct.pack('>IIBBBBB', s, s, 8, 6, 0, 0, 0)
    return (b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', header) +
            chunk(b'IDAT', zlib.compress(bytes(raw), 9)) + chunk(b'IEND', b''))


def argb_words(canvas):
    s = canvas.size
    words = [s, s]
    for y in range(s):
        for x in range(s):
            r, g, b, a = canvas.rgba(x, y)
            words.append((a << 24) | (r << 16) | (g << 8) | b)
    return words


def cpp_source(words):
    lines = [
        '// Made by assets/make_icon.py at build time; edit the script, not this file.',
        '#include "screen/x11/program_icon.h"',
        '',
        'namespace dialwise {',
        '',
        'const uint32_t kProgramIcon[] = {',
    ]
    for i in range(0, len(words), 8):
        lines.append('    ' + ' '.join('0x%08x,' % w for w in words[i:i + 8]))
    lines += [
        '};',
        'const size_t kProgramIconWords = %d;' % len(words),
        '',
        '}  // namespace dialwise',
        '',
    ]
    return '\n'.join(lines)


def write_if_changed(path, data):
    if isinstance(data, str):
        data = data.encode()
    try:
        with open(path, 'rb') as f:
            if f.read() == data:
                return
    except OSError:
        pass
    os.makedirs(os.path.dirname(os.path.abspath(path)), exist_ok=True)
    with open(path, 'wb') as f:
        f.write(data)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument('--cpp', required=True, help='C++ source to write')
    parser.add_argument('--png-dir', required=True,
                        help='hicolor theme folder: NxN/apps/dialwise.png go below it')
    args = parser.parse_args()
    words = []
    for size in SIZES:
        canvas = draw_icon(size)
        words += argb_words(canvas)
        write_if_changed(os.path.join(args.png_dir, '%dx%d' % (size, size), 'apps', 'dialwise.png'),
                         png_bytes(canvas))
    write_if_changed(args.cpp, cpp_source(words))


if __name__ == '__main__':
    main()
