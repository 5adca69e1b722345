#!/usr/bin/env python3
"""Makes Tessil's engraving fonts from the Hershey vector fonts.

The Hershey fonts (Debian package hershey-fonts-data, files *.jhf in
/usr/share/hershey-fonts; apt-get install hershey-fonts-data) hold the strokes of the printable ASCII characters.
This tool turns them into shape-definition text files (*.SHP): every stroke
becomes a pen-up move, a pen down and a run of displacements; the Czech
letters of code page 1250 are composed from their base letter and an accent
shape, called as subshapes.

    tools/fonts/makefonts.py            # writes every font and the built-in table
    tools/fonts/makefonts.py --check    # fails when a written file would change

It writes:
    data/fonts/KF01.SHP        the built-in single-stroke sans (source)
    drawing/IntFont.cpp        the same font as the program carries it
    data/demo/FONT/*.SHP       further fonts for the demo program folder
"""

import argparse
import math
import os
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
HERSHEY = "/usr/share/hershey-fonts"

NOTICE = """\
; The strokes of this font come from the Hershey Fonts.
; - The Hershey Fonts were originally created by Dr. A. V. Hershey while
;   working at the U. S. National Bureau of Standards.
; - The format of the Font data in this distribution was originally created
;   by James Hurt, Cognition, Inc., 900 Technology Park Drive, Billerica,
;   MA 01821 (mit-eddie!ci-dandelion!hurt).
; Converted to shape definitions by tools/fonts/makefonts.py."""

# Hershey units: the baseline lies at y = 9, the capitals' top at y = -12,
# y grows downwards.
BASELINE = 9
CAP_HEIGHT = 21

# Shapes for the accents, at codes that code page 1250 leaves unassigned so
# that no text can call them by accident.
ACUTE, CARON, RING, APOSTROPHE, DOTLESS_I = 0x81, 0x83, 0x88, 0x90, 0x98

# Czech letters: the character, its base letter and its accent.
CZECH = [
    ("á", "a", ACUTE), ("č", "c", CARON), ("ď", "d", APOSTROPHE), ("é", "e", ACUTE),
    ("ě", "e", CARON), ("í", DOTLESS_I, ACUTE), ("ň", "n", CARON), ("ó", "o", ACUTE),
    ("ř", "r", CARON), ("š", "s", CARON), ("ť", "t", APOSTROPHE), ("ú", "u", ACUTE),
    ("ů", "u", RING), ("ý", "y", ACUTE), ("ž", "z", CARON),
    ("Á", "A", ACUTE), ("Č", "C", CARON), ("Ď", "D", CARON), ("É", "E", ACUTE),
    ("Ě", "E", CARON), ("Í", "I", ACUTE), ("Ň", "N", CARON), ("Ó", "O", ACUTE),
    ("Ř", "R", CARON), ("Š", "S", CARON), ("Ť", "T", CARON), ("Ú", "U", ACUTE),
    ("Ů", "U", RING), ("Ý", "Y", ACUTE), ("Ž", "Z", CARON),
]

# The fonts: file name, Hershey source, capital height in font units
# ("above"), depth below the baseline, description, and characters taken from
# another source (the duplex sans has angle brackets for braces).
FONTS = [
    ("KF01.SHP", "futural.jhf", 100, 34, "Tessil single-stroke sans", {}),
    ("SERIF.SHP", "timesr.jhf", 21, 7, "Serif, strokes doubled at the stems", {}),
    ("SCRIPT.SHP", "scripts.jhf", 21, 12, "Single-stroke script", {}),
    ("DUPLEX.SHP", "futuram.jhf", 21, 7, "Sans with doubled strokes",
     {"{": "timesr.jhf", "}": "timesr.jhf"}),
]


def load_hershey(path):
    """Glyphs of a .jhf file for ASCII 32..127: (left, right, strokes)."""
    with open(path, encoding="ascii") as f:
        data = f.read().replace("\n", "").replace("\r", "")
    glyphs = []
    i = 0
    while i + 8 <= len(data):
        n = int(data[i + 5:i + 8])
        body = data[i + 8:i + 8 + 2 * n]
        i += 8 + 2 * n
        left, right = ord(body[0]) - 82, ord(body[1]) - 82
        strokes = [[]]
        for k in range(1, n):
            pair = body[2 * k:2 * k + 2]
            if pair == " R":
                strokes.append([])
            else:
                strokes[-1].append((ord(pair[0]) - 82, ord(pair[1]) - 82))
        glyphs.append((left, right, [s for s in strokes if s]))
    return glyphs


class Glyph:
    """Strokes in font units, y up, origin at the left bearing on the baseline."""

    def __init__(self, strokes, advance):
        self.strokes = strokes
        self.advance = advance

    def points(self):
        return [p for s in self.strokes for p in s]


def to_units(hglyph, k):
    left, right, strokes = hglyph
    conv = [[(round((x - left) * k), round((BASELINE - y) * k)) for x, y in s] for s in strokes]
    return Glyph(conv, round((right - left) * k))


def split(dx, dy):
    """A displacement as steps that each fit a signed byte."""
    steps = max(1, math.ceil(max(abs(dx), abs(dy)) / 127))
    out, px, py = [], 0, 0
    for s in range(1, steps + 1):
        nx, ny = round(dx * s / steps), round(dy * s / steps)
        out.append((nx - px, ny - py))
        px, py = nx, ny
    return out


class Shape:
    """Definition bytes, grouped for writing: each item is a byte or a tuple."""

    def __init__(self):
        self.items = []

    def add(self, *items):
        self.items.extend(items)

    def move(self, dx, dy):
        for sx, sy in split(dx, dy):
            if sx or sy:
                self.add(8, (sx, sy))

    def stroke(self, pts, at):
        """Pen-up move to the first point, pen down, the run, pen up."""
        x, y = at
        self.move(pts[0][0] - x, pts[0][1] - y)
        x, y = pts[0]
        self.add(1, 9)
        for px, py in pts[1:]:
            for sx, sy in split(px - x, py - y):
                if sx or sy:
                    self.add((sx, sy))
            x, y = px, py
        self.add((0, 0), 2)
        return x, y

    def bytes(self):
        out = []
        for item in self.items:
            out.extend(item if isinstance(item, tuple) else (item,))
        return out


def glyph_shape(glyph):
    shape = Shape()
    shape.add(2)
    at = (0, 0)
    for s in glyph.strokes:
        if len(s) == 1:
            s = [s[0], (s[0][0], s[0][1] + 1)]
        at = shape.stroke(s, at)
    shape.move(glyph.advance - at[0], -at[1])
    shape.add(0)
    return shape


def accent_shape(kind, k):
    """An accent drawn from its anchor (the middle of its foot), ending pen up."""
    shape = Shape()
    shape.add(2)

    def pts(hpoints):
        return [(round(x * k), round(y * k)) for x, y in hpoints]

    if kind == ACUTE:
        shape.stroke(pts([(-1, 0), (2, 4)]), (0, 0))
    elif kind == CARON:
        shape.stroke(pts([(-3, 3), (0, 0), (3, 3)]), (0, 0))
    elif kind == APOSTROPHE:
        shape.stroke(pts([(1, 3), (0, 0)]), (0, 0))
    elif kind == RING:
        # A full circle from its lowest point, counter-clockwise; the radius is
        # given in half units, the scale halved around it.
        radius2 = max(2, round(3 * k))
        shape.add(1, 3, 2, 10, (min(radius2, 255), 0x60), 4, 2, 2)
    shape.add(0)
    return shape


def dotless(hglyphs, x_top):
    """The strokes of "i" without the dot: those reaching below the x-height top."""
    left, right, strokes = hglyphs[ord("i") - 32]
    return (left, right, [s for s in strokes if max(y for _, y in s) > x_top])


def anchor(glyph, kind, k):
    pts = glyph.points()
    top = max(y for _, y in pts)
    if kind == APOSTROPHE:
        high = [x for x, y in pts if y >= top - round(2 * k)]
        return max(high) + round(1.5 * k), top - round(3 * k)
    # The middle of the upper part of the letter, which follows a slant.
    height = top - min(y for _, y in pts)
    band = [x for x, y in pts if y >= top - 0.35 * height]
    return round(sum(band) / len(band)), top + round(2 * k)


def composite_shape(base_code, accent_code, at):
    shape = Shape()
    shape.add(2, 5)
    shape.move(*at)
    shape.add(7, accent_code, 6, 7, base_code, 0)
    return shape


def build_font(source, above, below, name, borrowed):
    hglyphs = load_hershey(os.path.join(HERSHEY, source))
    for ch, other in borrowed.items():
        hglyphs[ord(ch) - 32] = load_hershey(os.path.join(HERSHEY, other))[ord(ch) - 32]
    k = above / CAP_HEIGHT
    x_top = min(y for s in hglyphs[ord("x") - 32][2] for _, y in s)
    shapes = {}  # shape number -> (name, Shape)
    header = Shape()
    header.add(above, below, 0, 0)
    shapes[0] = (name, header)
    glyphs = {}
    for code in range(32, 127):
        glyphs[code] = to_units(hglyphs[code - 32], k)
        shapes[code] = ("C%04X" % code, glyph_shape(glyphs[code]))
    glyphs[DOTLESS_I] = to_units(dotless(hglyphs, x_top), k)
    shapes[DOTLESS_I] = ("DOTLESSI", glyph_shape(glyphs[DOTLESS_I]))
    for kind, kname in ((ACUTE, "ACUTE"), (CARON, "CARON"), (RING, "RING"),
                        (APOSTROPHE, "APOSTROPHECARON")):
        shapes[kind] = (kname, accent_shape(kind, k))
    for ch, base, kind in CZECH:
        base_code = base if isinstance(base, int) else ord(base)
        at = anchor(glyphs[base_code], kind, k)
        shapes[ord(ch)] = ("C%04X" % ord(ch), composite_shape(base_code, kind, at))
    return shapes


def shp_text(shapes, description):
    lines = [NOTICE, ";", "; " + description, ""]
    for number in sorted(shapes):
        name, shape = shapes[number]
        data = shape.bytes()
        lines.append("*%s,%d,%s" % ("0" if number == 0 else "0%04X" % number, len(data), name))
        items = []
        for item in shape.items:
            if isinstance(item, tuple):
                items.append("(" + ",".join(str(v) for v in item) + ")")
            else:
                items.append(str(item))
        # Lines of a readable length, broken between items.
        line = ""
        for item in items:
            if line and len(line) + len(item) + 1 > 72:
                lines.append(line + ",")
                line = ""
            line = item if not line else line + "," + item
        lines.append(line)
    return "\r\n".join(lines) + "\r\n"


CZECH_1250 = {269: 232, 271: 239, 283: 236, 328: 242, 345: 248, 353: 154, 357: 157,
              367: 249, 382: 158, 268: 200, 270: 207, 282: 204, 327: 210, 344: 216,
              352: 138, 356: 141, 366: 217, 381: 142}


def cpp_text(shapes):
    rows = []
    for number in sorted(shapes, key=lambda n: CZECH_1250.get(n, n)):
        code = CZECH_1250.get(number, number)
        data = shapes[number][1].bytes()
        rows.append((code, "%d,%d,%s" % (code, len(data), ",".join(str(b) for b in data))))
    rows.sort()
    body = "\n".join('    "%s",' % row for _, row in rows)
    return """\
// The built-in engraving font "KF01.SHP", a single-stroke sans: one row per
// shape, each the character code (code page 1250), the byte count and the
// definition bytes, in decimal. Made by tools/fonts/makefonts.py from
// data/fonts/KF01.SHP, whose strokes come from the Hershey Fonts (see the
// acknowledgement in that file); regenerate rather than edit.
#include "drawing/IntFont.h"

namespace tessil {

// clang-format off
const char* const kIntFontRows[] = {
%s
};
// clang-format on
const int kIntFontRowCount = static_cast<int>(sizeof kIntFontRows / sizeof kIntFontRows[0]);

}  // namespace tessil
""" % body


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--check", action="store_true",
                        help="fail when a file would change instead of writing it")
    args = parser.parse_args()
    outputs = {}
    for file_name, source, above, below, description, borrowed in FONTS:
        shapes = build_font(source, above, below, description, borrowed)
        folder = "data/fonts" if file_name == "KF01.SHP" else "data/demo/FONT"
        outputs[os.path.join(folder, file_name)] = shp_text(shapes, description)
        if file_name == "KF01.SHP":
            outputs["drawing/IntFont.cpp"] = cpp_text(shapes)
    stale = []
    for rel, text in outputs.items():
        path = os.path.join(ROOT, rel)
        old = None
        if os.path.exists(path):
            with open(path, "rb") as f:
                old = f.read()
        new = text.encode("cp1250")
        if old == new:
            continue
        stale.append(rel)
        if not args.check:
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, "wb") as f:
                f.write(new)
    for rel in stale:
        print(("stale: " if args.check else "wrote: ") + rel)
    return 1 if args.check and stale else 0


if __name__ == "__main__":
    sys.exit(main())
