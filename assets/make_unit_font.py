#!/usr/bin/python3
"""Builds unit.ttf, the seven-segment font the readings are drawn in.

Every glyph is made of segments: convex polygons cut from straight strips along a
slanted skeleton, their ends cut on the bisectors to the neighbouring segments so
that every gap between two segments is equally wide. Run: make_unit_font.py OUT.ttf [--version V]
"""

import argparse
import datetime
import math
import sys

from fontTools.fontBuilder import FontBuilder
from fontTools.pens.ttGlyphPen import TTGlyphPen
from fontTools.ttLib.tables._g_l_y_f import flagOverlapSimple

# Metrics the layout relies on (font units, 1000 to the em).
UNITS_PER_EM = 1000
ADVANCE = 380          # every digit, letter, sign and the space
ASCENT = 800
DESCENT = 200
BODY_HEIGHT = 640      # digits stand on the baseline
BODY_WIDTH = 284       # upright width; the slant adds BODY_HEIGHT * tan(SLANT)

# Drawing.
STROKE = 68            # segment thickness, across the segment
GAP = 16               # between neighbouring segments, across the cut
SLANT_DEGREES = 6.0
DOT_DIAMETER = 74      # decimal point and comma
COLON_DIAMETER = 56    # the colon sits between the vertical segments: less room
PLUS_REACH = 0.3       # the plus sign's arms reach this far (of the body) from its middle

FAMILY = "Dialwise Segments"
# A fixed date keeps the file identical from build to build.
FONT_DATE = (2025, 10, 22)

SLANT = math.tan(math.radians(SLANT_DEGREES))


# ---------------------------------------------------------------- plane geometry

def add(p, q):
    return (p[0] + q[0], p[1] + q[1])


def sub(p, q):
    return (p[0] - q[0], p[1] - q[1])


def scale(p, f):
    return (p[0] * f, p[1] * f)


def dot(p, q):
    return p[0] * q[0] + p[1] * q[1]


def cross(p, q):
    return p[0] * q[1] - p[1] * q[0]


def unit(p):
    length = math.hypot(p[0], p[1])
    return (p[0] / length, p[1] / length)


def left_normal(u):
    return (-u[1], u[0])


def mirror(n, axis):
    """Mirrors the direction n about the line along the unit vector axis."""
    along = dot(n, axis)
    return sub(scale(axis, 2 * along), n)


def sheared(x, y):
    return (x + y * SLANT, y)


class HalfPlane:
    """The points p with dot(p - origin, normal) >= offset."""

    def __init__(self, origin, normal, offset=0.0):
        self.origin, self.normal, self.offset = origin, unit(normal), offset

    def value(self, p):
        return dot(sub(p, self.origin), self.normal) - self.offset


def clip(polygon, plane):
    """Sutherland-Hodgman: the part of a convex polygon inside one half-plane."""
    out = []
    for i, p in enumerate(polygon):
        q = polygon[(i + 1) % len(polygon)]
        vp, vq = plane.value(p), plane.value(q)
        if vp >= 0:
            out.append(p)
        if (vp >= 0) != (vq >= 0):
            t = vp / (vp - vq)
            out.append(add(p, scale(sub(q, p), t)))
    return out


def convex(planes):
    polygon = [(-5000, -5000), (5000, -5000), (5000, 5000), (-5000, 5000)]
    for plane in planes:
        polygon = clip(polygon, plane)
    return polygon


def signed_area(polygon):
    return sum(cross(p, polygon[(i + 1) % len(polygon)]) for i, p in enumerate(polygon)) / 2


def distance_to_polygon(p, polygon):
    """Distance from a point outside a convex polygon to it (0 inside)."""
    best = math.inf
    inside = True
    ccw = signed_area(polygon) > 0
    for i, a in enumerate(polygon):
        b = polygon[(i + 1) % len(polygon)]
        ab, ap = sub(b, a), sub(p, a)
        if (cross(ab, ap) < 0) == ccw:
            inside = False
        t = max(0.0, min(1.0, dot(ap, ab) / dot(ab, ab)))
        best = min(best, math.hypot(*sub(ap, scale(ab, t))))
    return 0.0 if inside else best


# ---------------------------------------------------------------- segments

class Skeleton:
    """Nodes joined by segments. A segment is a strip STROKE wide along its edge;
    at a node it shares with another segment it ends on the bisector of the two,
    GAP / 2 back, so that facing ends of neighbours run parallel. A side of an end
    without a neighbour mirrors the other side, which gives the pointed tip; an end
    without any neighbour is a plain point with 45 degree bevels."""

    def __init__(self, nodes, edges, stroke=STROKE, gap=GAP):
        self.nodes, self.edges, self.stroke, self.gap = nodes, edges, stroke, gap

    def direction(self, node, edge):
        a, b = self.edges[edge]
        other = b if a == node else a
        return unit(sub(self.nodes[other], self.nodes[node]))

    def end_cuts(self, edge, node):
        here = self.nodes[node]
        u = self.direction(node, edge)
        cuts = {}
        for other, (a, b) in self.edges.items():
            if other == edge or node not in (a, b):
                continue
            v = self.direction(node, other)
            side = cross(u, v)
            if abs(side) < 1e-9:
                continue  # straight on: not a neighbour across a corner
            bisector = unit(add(u, v))
            normal = unit(sub(u, scale(bisector, dot(u, bisector))))
            key = 1 if side > 0 else -1
            # Of two neighbours on one side the nearer in angle decides.
            if key not in cuts or dot(u, v) > cuts[key][1]:
                cuts[key] = (normal, dot(u, v))
        normals = {k: n for k, (n, _) in cuts.items()}
        if not normals:
            normals = {1: unit(sub(u, left_normal(u))), -1: unit(add(u, left_normal(u)))}
            return [HalfPlane(here, n, 0.0) for n in normals.values()]
        for key in (1, -1):
            if key not in normals:
                normals[key] = mirror(normals[-key], u)
        return [HalfPlane(here, n, self.gap / 2) for n in normals.values()]

    def polygon(self, edge):
        a, b = self.edges[edge]
        pa = self.nodes[a]
        u = unit(sub(self.nodes[b], pa))
        n = left_normal(u)
        half = self.stroke / 2
        planes = [HalfPlane(add(pa, scale(n, -half)), n), HalfPlane(add(pa, scale(n, half)), scale(n, -1))]
        planes += self.end_cuts(edge, a) + self.end_cuts(edge, b)
        return convex(planes)


def digit_skeleton():
    """The seven segments a..g on nodes at the corners and middles of the body,
    upright coordinates sheared by the slant."""
    half = STROKE / 2
    xs = (half, BODY_WIDTH - half)
    ys = (half, BODY_HEIGHT / 2, BODY_HEIGHT - half)
    nodes = {(c, r): sheared(xs[c], ys[r]) for c in (0, 1) for r in (0, 1, 2)}
    edges = {
        "a": ((0, 2), (1, 2)),
        "b": ((1, 1), (1, 2)),
        "c": ((1, 0), (1, 1)),
        "d": ((0, 0), (1, 0)),
        "e": ((0, 0), (0, 1)),
        "f": ((0, 1), (0, 2)),
        "g": ((0, 1), (1, 1)),
    }
    return Skeleton(nodes, edges)


def plus_skeleton():
    """Four arms meeting in the middle of the body, their free ends pointed:
    across as wide as the g segment, up and down PLUS_REACH of the body."""
    half = STROKE / 2
    mid_x = BODY_WIDTH / 2
    mid_y = BODY_HEIGHT / 2
    reach = PLUS_REACH * BODY_HEIGHT
    nodes = {
        "c": sheared(mid_x, mid_y),
        "l": sheared(half, mid_y),
        "r": sheared(BODY_WIDTH - half, mid_y),
        "t": sheared(mid_x, mid_y + reach),
        "b": sheared(mid_x, mid_y - reach),
    }
    return Skeleton(nodes, {k: ("c", k) for k in "lrtb"})


DIGIT = digit_skeleton()
SEGMENT_POLYGONS = {name: DIGIT.polygon(name) for name in DIGIT.edges}
PLUS = plus_skeleton()
PLUS_POLYGONS = [PLUS.polygon(k) for k in PLUS.edges]

# Where the body sits in its cell: the slanted body centred in the advance.
_all = [p for poly in SEGMENT_POLYGONS.values() for p in poly]
BODY_LEFT = min(p[0] for p in _all)
BODY_RIGHT = max(p[0] for p in _all)
SHIFT = (ADVANCE - (BODY_RIGHT - BODY_LEFT)) / 2 - BODY_LEFT


def placed(polygon, dx=SHIFT):
    return [(x + dx, y) for x, y in polygon]


# ---------------------------------------------------------------- dots

def best_dot_x(diameter, centre_y):
    """The x, in the cell after a digit, where a round dot of the diameter centred
    at centre_y keeps the most room to the digits on both sides of the gap between
    them, and that room."""
    polygons = [placed(p, SHIFT - ADVANCE) for p in SEGMENT_POLYGONS.values()]
    polygons += [placed(p) for p in SEGMENT_POLYGONS.values()]
    # Search the gap between the two bodies at this height, where the slant puts it
    # (a little wider than the gap: the outermost points are not at the corners).
    gap_left = BODY_RIGHT + SHIFT - ADVANCE - BODY_HEIGHT * SLANT + centre_y * SLANT
    gap_right = BODY_LEFT + SHIFT + centre_y * SLANT
    best = None
    x = gap_left
    while x <= gap_right:
        room = min(distance_to_polygon((x, centre_y), p) for p in polygons) - diameter / 2
        if best is None or room > best[1]:
            best = (x, room)
        x += 0.5
    return best


DOT_Y = DOT_DIAMETER / 2
DOT_X, DOT_ROOM = best_dot_x(DOT_DIAMETER, DOT_Y)
COLON_LOW_Y = BODY_HEIGHT / 4 + STROKE / 4
COLON_HIGH_Y = BODY_HEIGHT * 3 / 4 - STROKE / 4
COLON_X_LOW, COLON_ROOM_LOW = best_dot_x(COLON_DIAMETER, COLON_LOW_Y)
COLON_X_HIGH, COLON_ROOM_HIGH = best_dot_x(COLON_DIAMETER, COLON_HIGH_Y)


def circle_off_curve_points(centre, diameter):
    """Eight off-curve points whose implied quadratic curve is a close circle."""
    r = diameter / 2 / math.cos(math.pi / 8)
    return [(centre[0] + r * math.cos(a), centre[1] + r * math.sin(a))
            for a in (k * math.pi / 4 + math.pi / 8 for k in range(8))]


def comma_tail():
    """A short slanted wedge hanging from the dot into the descender."""
    top_y = DOT_Y
    bottom_y = -0.55 * DESCENT
    r = DOT_DIAMETER / 2
    return [
        (DOT_X + r, top_y),
        (DOT_X + r * 0.55 + (bottom_y - top_y) * 0.35, bottom_y),
        (DOT_X - r * 0.35 + (bottom_y - top_y) * 0.35, bottom_y + 10),
        (DOT_X - r * 0.1, top_y - r * 0.6),
    ]


# ---------------------------------------------------------------- glyph outlines

def int_points(points):
    return [(int(round(x)), int(round(y))) for x, y in points]


def clockwise(points):
    return points if signed_area(points) < 0 else list(reversed(points))


def counter_clockwise(points):
    return list(reversed(clockwise(points)))


class Outline:
    """Collects contours: polygons (outer: clockwise, holes: counter-clockwise)
    and closed all-off-curve quadratic loops (circles)."""

    def __init__(self):
        self.polygons = []
        self.circles = []

    def polygon(self, points, hole=False):
        pts = int_points(points)
        self.polygons.append(counter_clockwise(pts) if hole else clockwise(pts))

    def circle(self, centre, diameter):
        self.circles.append(clockwise(int_points(circle_off_curve_points(centre, diameter))))

    def draw(self, glyph_set=None):
        pen = TTGlyphPen(glyph_set)
        for pts in self.polygons:
            pen.moveTo(pts[0])
            for p in pts[1:]:
                pen.lineTo(p)
            pen.closePath()
        for pts in self.circles:
            pen.qCurveTo(*pts, None)
            pen.closePath()
        return pen.glyph()


def segments(names):
    out = Outline()
    for name in names:
        out.polygon(placed(SEGMENT_POLYGONS[name]))
    return out


def plus():
    out = Outline()
    for polygon in PLUS_POLYGONS:
        out.polygon(placed(polygon))
    return out


def decimal_point():
    out = Outline()
    out.circle((DOT_X, DOT_Y), DOT_DIAMETER)
    return out


def comma():
    out = decimal_point()
    out.polygon(comma_tail())
    return out


def colon():
    out = Outline()
    out.circle((COLON_X_LOW, COLON_LOW_Y), COLON_DIAMETER)
    out.circle((COLON_X_HIGH, COLON_HIGH_Y), COLON_DIAMETER)
    return out


def missing_glyph():
    """A slanted box with a cross in it: plainly not a segment pattern."""
    ring = 44
    bar = 40
    x0, x1, y0, y1 = 0.0, BODY_WIDTH, 0.0, BODY_HEIGHT
    outer = [sheared(x0, y0), sheared(x1, y0), sheared(x1, y1), sheared(x0, y1)]
    inner = [sheared(x0 + ring, y0 + ring), sheared(x1 - ring, y0 + ring),
             sheared(x1 - ring, y1 - ring), sheared(x0 + ring, y1 - ring)]
    out = Outline()
    out.polygon(placed(outer))
    out.polygon(placed(inner), hole=True)
    # Inside the ring: one diagonal whole, the other in two pieces either side of it,
    # so no contours overlap.
    box = [HalfPlane(inner[i], left_normal(sub(inner[(i + 1) % 4], inner[i]))) for i in range(4)]
    diagonals = []
    for a, b in ((inner[0], inner[2]), (inner[1], inner[3])):
        u = unit(sub(b, a))
        n = left_normal(u)
        diagonals.append((a, n))
    (a1, n1), (a2, n2) = diagonals
    strip1 = [HalfPlane(add(a1, scale(n1, -bar / 2)), n1), HalfPlane(add(a1, scale(n1, bar / 2)), scale(n1, -1))]
    strip2 = [HalfPlane(add(a2, scale(n2, -bar / 2)), n2), HalfPlane(add(a2, scale(n2, bar / 2)), scale(n2, -1))]
    out.polygon(placed(convex(box + strip1)))
    out.polygon(placed(convex(box + strip2 + [HalfPlane(add(a1, scale(n1, bar / 2)), n1)])))
    out.polygon(placed(convex(box + strip2 + [HalfPlane(add(a1, scale(n1, -bar / 2)), scale(n1, -1))])))
    return out


# Segment patterns: a top, b top right, c bottom right, d bottom, e bottom left,
# f top left, g middle.
SEGMENT_GLYPHS = {
    "zero": "abcdef", "one": "bc", "two": "abdeg", "three": "abcdg", "four": "bcfg",
    "five": "acdfg", "six": "acdefg", "seven": "abc", "eight": "abcdefg", "nine": "abcdfg",
    "hyphen": "g", "underscore": "d", "equal": "dg", "degree": "abfg",
    "bracketleft": "adef", "bracketright": "abcd", "quotesingle": "f", "quotedbl": "bf",
    "question": "abeg",
    "A": "abcefg", "a": "abcdeg", "b": "cdefg", "C": "adef", "c": "deg", "d": "bcdeg",
    "E": "adefg", "e": "abdefg", "F": "aefg", "G": "acdef", "H": "bcefg", "h": "cefg",
    "I": "ef", "i": "e", "J": "bcde", "j": "bcd", "L": "def", "N": "abcef", "n": "ceg",
    "O": "abcdef", "o": "cdeg", "P": "abefg", "q": "abcfg", "r": "eg", "S": "acdfg",
    "t": "defg", "U": "bcdef", "u": "cde", "y": "bcdfg",
}

# Characters and the glyph each shows. Letters a seven-segment display cannot draw
# in one case use the other case's form; K, M, V, W, X, Z cannot be told apart
# from digits or other letters and stay missing.
CHARACTERS = {
    "0": "zero", "1": "one", "2": "two", "3": "three", "4": "four", "5": "five",
    "6": "six", "7": "seven", "8": "eight", "9": "nine",
    " ": "space", "\u00a0": "space", "-": "hyphen", "\u2212": "hyphen", "+": "plus",
    ".": "period", ",": "comma", ":": "colon", "_": "underscore", "=": "equal",
    "\u00b0": "degree", "[": "bracketleft", "]": "bracketright", "'": "quotesingle",
    "\"": "quotedbl", "?": "question",
    "A": "A", "a": "a", "B": "b", "b": "b", "C": "C", "c": "c", "D": "d", "d": "d",
    "E": "E", "e": "e", "F": "F", "f": "F", "G": "G", "g": "G", "H": "H", "h": "h",
    "I": "I", "i": "i", "J": "J", "j": "j", "L": "L", "l": "L", "N": "N", "n": "n",
    "O": "O", "o": "o", "P": "P", "p": "P", "Q": "q", "q": "q", "R": "r", "r": "r",
    "S": "S", "s": "S", "T": "t", "t": "t", "U": "U", "u": "u", "Y": "y", "y": "y",
}

ZERO_ADVANCE = {"period", "comma", "colon"}


def glyph_outlines():
    outlines = {".notdef": missing_glyph(), "space": Outline(), "plus": plus(),
                "period": decimal_point(), "comma": comma(), "colon": colon()}
    for name, pattern in SEGMENT_GLYPHS.items():
        outlines[name] = segments(pattern)
    return outlines


def font_timestamp():
    """Seconds from 1904-01-01, the font epoch, to FONT_DATE."""
    return (datetime.date(*FONT_DATE) - datetime.date(1904, 1, 1)).days * 86400


def build(path, version):
    outlines = glyph_outlines()
    order = [".notdef", "space"] + sorted(n for n in outlines if n not in (".notdef", "space"))
    glyphs = {name: outlines[name].draw() for name in order}
    # The comma's tail overlaps its dot; say so for rasterisers that care.
    glyphs["comma"].flags[0] |= flagOverlapSimple
    fb = FontBuilder(UNITS_PER_EM, isTTF=True)
    fb.setupGlyphOrder(order)
    fb.setupCharacterMap({ord(ch): name for ch, name in CHARACTERS.items()})
    fb.setupGlyf(glyphs)
    metrics = {}
    glyf = fb.font["glyf"]
    for name in order:
        advance = 0 if name in ZERO_ADVANCE else ADVANCE
        lsb = getattr(glyf[name], "xMin", 0)
        metrics[name] = (advance, lsb)
    fb.setupHorizontalMetrics(metrics)
    caret_run = int(round(1000 * SLANT))
    fb.setupHorizontalHeader(ascent=ASCENT, descent=-DESCENT, lineGap=0,
                             caretSlopeRise=1000, caretSlopeRun=caret_run)
    stamp = font_timestamp()
    fb.setupHead(unitsPerEm=UNITS_PER_EM, created=stamp, modified=stamp,
                 fontRevision=1.0)
    fb.setupNameTable({
        "familyName": FAMILY,
        "styleName": "Regular",
        "uniqueFontIdentifier": FAMILY.replace(" ", "") + "-Regular;" + version,
        "fullName": FAMILY + " Regular",
        "psName": FAMILY.replace(" ", "") + "-Regular",
        "version": "Version " + version,
        "description": "Seven-segment digits for the Dialwise2 meter display.",
    })
    fb.setupOS2(version=4, achVendID="DLWS", fsType=0,
                usWeightClass=400, usWidthClass=3,
                fsSelection=0x40 | 0x80,  # REGULAR, USE_TYPO_METRICS
                sTypoAscender=ASCENT, sTypoDescender=-DESCENT, sTypoLineGap=0,
                usWinAscent=ASCENT, usWinDescent=DESCENT,
                sxHeight=BODY_HEIGHT // 2, sCapHeight=BODY_HEIGHT,
                ulCodePageRange1=1, usDefaultChar=0, usBreakChar=32)
    fb.setupPost(italicAngle=-SLANT_DEGREES, underlinePosition=-100,
                 underlineThickness=STROKE, keepGlyphNames=True)
    fb.save(path)


def report():
    print(f"body {BODY_LEFT + SHIFT:.1f}..{BODY_RIGHT + SHIFT:.1f} of {ADVANCE}; "
          f"dot at x {DOT_X:.1f} with {DOT_ROOM:.1f} room; "
          f"colon {COLON_ROOM_LOW:.1f}/{COLON_ROOM_HIGH:.1f} room", file=sys.stderr)


if __name__ == "__main__":
    parser = argparse.ArgumentParser(description="Builds the seven-segment digit font.")
    parser.add_argument("output", help="the .ttf file to write")
    parser.add_argument("--version", default="1.0", help="font version text")
    parser.add_argument("--report", action="store_true", help="print the fitted geometry")
    args = parser.parse_args()
    build(args.output, args.version)
    if args.report:
        report()
