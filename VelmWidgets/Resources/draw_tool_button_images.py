#!/usr/bin/env python3
"""Draws the tool-button images of the widget framework as 1x and "@2x" PNG files.

Each image is a simple line icon in one light grey on a transparent ground, drawn on a
24 x 24 grid (48 x 48 pixels for "@2x"). The style recolours the icons, keeping their alpha.
Only the standard library is used.  Run from anywhere:

    python3 VelmWidgets/Resources/draw_tool_button_images.py

The files land beside this script under ToolButtons/, Print/ and Buttons/.
"""

import math
import os
import struct
import zlib

GRID = 24
STROKE = 1.5
COLOR = (0xB4, 0xB4, 0xB4)
SAMPLES = 4  # per pixel and axis


# ---- shapes: each answers whether a point (in grid units) is covered, and its bounds ----

def _segment_distance(px, py, ax, ay, bx, by):
    dx, dy = bx - ax, by - ay
    length = dx * dx + dy * dy
    t = 0.0 if length == 0 else max(0.0, min(1.0, ((px - ax) * dx + (py - ay) * dy) / length))
    return math.hypot(px - ax - t * dx, py - ay - t * dy)


class Line:
    def __init__(self, *points, closed=False, width=STROKE):
        self.points = list(zip(points[0::2], points[1::2]))
        if closed:
            self.points.append(self.points[0])
        self.half = width / 2

    def bounds(self):
        xs = [p[0] for p in self.points]
        ys = [p[1] for p in self.points]
        return min(xs) - self.half, min(ys) - self.half, max(xs) + self.half, max(ys) + self.half

    def covers(self, x, y):
        for (ax, ay), (bx, by) in zip(self.points, self.points[1:]):
            if _segment_distance(x, y, ax, ay, bx, by) <= self.half:
                return True
        return False


def _round_box_distance(x, y, left, top, right, bottom, radius):
    cx, cy = (left + right) / 2, (top + bottom) / 2
    hx, hy = (right - left) / 2 - radius, (bottom - top) / 2 - radius
    qx, qy = abs(x - cx) - hx, abs(y - cy) - hy
    outside = math.hypot(max(qx, 0.0), max(qy, 0.0))
    return outside + min(max(qx, qy), 0.0) - radius


class Box:
    """A rectangle, outlined or filled, with rounded corners."""

    def __init__(self, left, top, right, bottom, radius=1.0, fill=False, width=STROKE):
        self.rect = (left, top, right, bottom)
        self.radius = radius
        self.fill = fill
        self.half = width / 2

    def bounds(self):
        left, top, right, bottom = self.rect
        return left - self.half, top - self.half, right + self.half, bottom + self.half

    def covers(self, x, y):
        d = _round_box_distance(x, y, *self.rect, self.radius)
        return d <= 0 if self.fill else abs(d) <= self.half


class Circle:
    """A circle or an arc (degrees, counter-clockwise from three o'clock), or a filled disc."""

    def __init__(self, cx, cy, r, start=0.0, end=360.0, fill=False, width=STROKE):
        self.cx, self.cy, self.r = cx, cy, r
        self.start, self.end = start, end
        self.fill = fill
        self.half = width / 2

    def bounds(self):
        extent = self.r + self.half
        return self.cx - extent, self.cy - extent, self.cx + extent, self.cy + extent

    def _point(self, degrees):
        a = math.radians(degrees)
        return self.cx + self.r * math.cos(a), self.cy - self.r * math.sin(a)

    def covers(self, x, y):
        d = math.hypot(x - self.cx, y - self.cy)
        if self.fill:
            return d <= self.r
        if abs(d - self.r) > self.half:
            return False
        if self.end - self.start >= 360:
            return True
        angle = math.degrees(math.atan2(self.cy - y, x - self.cx)) % 360
        if (angle - self.start) % 360 <= (self.end - self.start):
            return True
        return any(math.hypot(x - px, y - py) <= self.half for px, py in (self._point(self.start), self._point(self.end)))


class Polygon:
    """A filled polygon (even-odd rule)."""

    def __init__(self, *points):
        self.points = list(zip(points[0::2], points[1::2]))

    def bounds(self):
        xs = [p[0] for p in self.points]
        ys = [p[1] for p in self.points]
        return min(xs), min(ys), max(xs), max(ys)

    def covers(self, x, y):
        inside = False
        n = len(self.points)
        for i in range(n):
            (ax, ay), (bx, by) = self.points[i], self.points[(i + 1) % n]
            if (ay > y) != (by > y) and x < ax + (y - ay) * (bx - ax) / (by - ay):
                inside = not inside
        return inside


def dot(cx, cy, r=1.2):
    return Circle(cx, cy, r, fill=True)


def page(width, height, cx=12, cy=12, radius=1.0):
    return Box(cx - width / 2, cy - height / 2, cx + width / 2, cy + height / 2, radius)


# ---- the images -----------------------------------------------------------------------

def printer():
    return [Box(7, 3.5, 17, 8.5, 0.5), Box(3.5, 8.5, 20.5, 16.5, 1.5), Box(7, 13.5, 17, 20.5, 0.5),
            dot(17.5, 11, 0.9)]


def sheet_with_lines(left, top, right, bottom):
    return [Box(left, top, right, bottom, 1.0), Line(left + 2.5, top + 3.5, right - 2.5, top + 3.5),
            Line(left + 2.5, top + 6.5, right - 2.5, top + 6.5)]


def contact_grid(left, top, right, bottom, columns=3, rows=3):
    shapes = [Box(left, top, right, bottom, 1.0)]
    cell_w = (right - left - 2) / columns
    cell_h = (bottom - top - 2) / rows
    for row in range(rows):
        for column in range(columns):
            x = left + 1 + column * cell_w + cell_w / 2
            y = top + 1 + row * cell_h + cell_h / 2
            shapes.append(Box(x - cell_w / 2 + 0.9, y - cell_h / 2 + 0.9, x + cell_w / 2 - 0.9, y + cell_h / 2 - 0.9,
                              0.3, fill=True))
    return shapes


def arrow_head(x, y, dx, dy, size=3.0):
    # Two strokes from the tip (x, y) back along -(dx, dy), spread by 45 degrees.
    length = math.hypot(dx, dy)
    ux, uy = dx / length, dy / length
    left = (x - size * (ux - uy) / math.sqrt(2), y - size * (uy + ux) / math.sqrt(2))
    right = (x - size * (ux + uy) / math.sqrt(2), y - size * (uy - ux) / math.sqrt(2))
    return Line(left[0], left[1], x, y, right[0], right[1])


def text_lines(alignment):
    lengths = [16, 10, 14, 8]
    shapes = []
    for index, length in enumerate(lengths):
        y = 6 + index * 4
        if alignment == "left":
            x0 = 4
        elif alignment == "right":
            x0 = 20 - length
        else:
            x0 = 12 - length / 2
        shapes.append(Line(x0, y, x0 + length, y))
    return shapes


def half_disc(cx, cy, r):
    # The left half of a disc.
    points = []
    for i in range(33):
        angle = math.pi / 2 + math.pi * i / 32
        points += [cx + r * math.cos(angle), cy - r * math.sin(angle)]
    return Polygon(*points)


def gear(teeth=8, outer=9.0, inner=6.8, hole=2.8):
    points = []
    for i in range(teeth * 4):
        angle = 2 * math.pi * i / (teeth * 4)
        r = outer if (i % 4) in (1, 2) else inner
        points += [12 + r * math.cos(angle), 12 + r * math.sin(angle)]
    return [Line(*points, closed=True), Circle(12, 12, hole)]


IMAGES = {
    "ToolButtons/DualMode.png": [Box(3.5, 5.5, 20.5, 18.5, 1.5), Line(12, 5.5, 12, 18.5),
                                 Polygon(12, 5.5, 20.5, 5.5, 20.5, 18.5, 12, 18.5)],
    "ToolButtons/Print.png": printer(),
    "ToolButtons/LayerColorFill.png": [Polygon(12, 4, 20, 8, 12, 12, 4, 8), Line(4, 12, 12, 16, 20, 12),
                                       Line(4, 16, 12, 20, 20, 16)],
    "ToolButtons/LayerAddText.png": [Line(4, 8, 12, 4, 20, 8, 12, 12, closed=True), Line(4, 12.5, 8, 14.5),
                                     Line(13, 5.5, 13, 9), Line(11, 14, 21, 14), Line(16, 14, 16, 21)],
    "ToolButtons/MaskInspectInvert.png": [Circle(12, 12, 8), half_disc(12, 12, 8)],
    "ToolButtons/MaskInspectLumen.png": [Circle(12, 12, 4)] + [
        Line(12 + 6.5 * math.cos(a), 12 + 6.5 * math.sin(a), 12 + 9 * math.cos(a), 12 + 9 * math.sin(a))
        for a in (i * math.pi / 4 for i in range(8))],
    "ToolButtons/MaskInspectReset.png": [Circle(12, 12, 7, 120, 420), arrow_head(8.5, 5.9, -3, -1.5)],
    "ToolButtons/MaskInspectCopy.png": [Box(8.5, 8.5, 19.5, 19.5, 1.5), Line(15.5, 8.5, 15.5, 4.5, 4.5, 4.5,
                                                                                4.5, 15.5, 8.5, 15.5)],
    "ToolButtons/MaskInspectPaste.png": [Box(5, 5.5, 19, 20.5, 1.5), Box(9, 3.5, 15, 7.5, 1, fill=True),
                                         Line(8.5, 12, 15.5, 12), Line(8.5, 16, 13.5, 16)],
    "ToolButtons/MaskInspectView.png": [Line(3, 12, 7, 7.5, 12, 6, 17, 7.5, 21, 12, 17, 16.5, 12, 18, 7, 16.5,
                                             closed=True), Circle(12, 12, 3), dot(12, 12, 1.2)],
    "ToolButtons/BoldFont.png": [Line(8, 4.5, 8, 19.5, width=3), Line(8, 4.5, 13, 4.5, width=3),
                                 Circle(13, 8.25, 3.75, -90, 90, width=3), Line(8, 12, 14, 12, width=3),
                                 Circle(14, 15.75, 3.75, -90, 90, width=3), Line(8, 19.5, 14, 19.5, width=3)],
    "ToolButtons/ItalicsFont.png": [Line(10, 4.5, 18, 4.5), Line(6, 19.5, 14, 19.5), Line(14, 4.5, 10, 19.5)],
    "ToolButtons/UnderlineFont.png": [Line(7, 3.5, 7, 11.5), Line(17, 3.5, 17, 11.5), Circle(12, 11.5, 5, 180, 360),
                                      Line(5, 20.5, 19, 20.5)],
    "ToolButtons/AlignLeft.png": text_lines("left"),
    "ToolButtons/AlignCenter.png": text_lines("center"),
    "ToolButtons/AlignRight.png": text_lines("right"),
    "ToolButtons/Capitalize.png": [Line(2.5, 18.5, 7, 5.5, 11.5, 18.5), Line(4.2, 14, 9.8, 14),
                                   Line(14, 11, 19, 11), Line(19, 11, 19, 18.5), Circle(16.5, 15.5, 2.7)],
    "ToolButtons/Preferences.png": [Line(4, 7, 20, 7), Line(4, 12, 20, 12), Line(4, 17, 20, 17),
                                    Circle(9, 7, 2, fill=True), Circle(15, 12, 2, fill=True),
                                    Circle(7, 17, 2, fill=True)],
    "ToolButtons/Help.png": [Circle(12, 12, 9), Circle(12, 9.5, 3, -60, 180), Line(13.5, 12.1, 12, 13.5, 12, 15),
                             dot(12, 17.5, 1.1)],
    "ToolButtons/Settings.png": gear(),
    "Print/Swap.png": [Line(5, 8, 19, 8), arrow_head(19, 8, 1, 0), Line(19, 16, 5, 16), arrow_head(5, 16, -1, 0)],
    "Print/PrintModePrint.png": printer(),
    "Print/PrintModePDF.png": [Line(14.5, 3.5, 5.5, 3.5, 5.5, 20.5, 18.5, 20.5, 18.5, 7.5, 14.5, 3.5, 14.5, 7.5,
                                    18.5, 7.5), Line(8.5, 12, 15.5, 12), Line(8.5, 15.5, 15.5, 15.5)],
    "Print/PrintPortrait.png": sheet_with_lines(6.5, 3.5, 17.5, 20.5),
    "Print/PrintLandscape.png": sheet_with_lines(3.5, 6.5, 20.5, 17.5),
    "Print/Print4x5.png": [page(13.6, 17), Box(9, 9, 15, 15, 0.5, fill=True)],
    "Print/Print5x7.png": [page(12.1, 17), Box(9, 8.5, 15, 15.5, 0.5, fill=True)],
    "Print/Print8x10.png": [page(13.6, 17), page(9, 11.25, radius=0.5)],
    "Print/PrintContact.png": contact_grid(4.5, 4.5, 19.5, 19.5),
    "Print/PrintCustom.png": [page(13, 17), Line(9, 15, 15, 9), arrow_head(15, 9, 1, -1, 2.5),
                              arrow_head(9, 15, -1, 1, 2.5)],
    "Print/PrintFill.png": [page(13, 17), Box(7.5, 5.5, 16.5, 18.5, 0.5, fill=True)],
    "Print/PrintFit.png": [page(13, 17), Box(8, 9, 16, 15, 0.5, fill=True)],
    "Print/PrintMore.png": [dot(6, 12, 1.6), dot(12, 12, 1.6), dot(18, 12, 1.6)],
    "Print/PrintModeSingle.png": [page(13, 17), Box(8.5, 7, 15.5, 13, 0.5, fill=True), Line(8.5, 16, 15.5, 16)],
    "Print/PrintModeContact.png": contact_grid(5.5, 3.5, 18.5, 20.5, 2, 3),
    "Print/PrintSinglePage.png": sheet_with_lines(6.5, 3.5, 17.5, 20.5),
    "Print/PrintFacingPages.png": [Box(2.5, 5.5, 11.5, 18.5, 1), Box(12.5, 5.5, 21.5, 18.5, 1)],
    "Print/PrintAllPages.png": [Box(9.5, 3.5, 19.5, 16.5, 1), Line(6.5, 7, 6.5, 19.5, 16, 19.5),
                                Line(3.5, 10, 3.5, 21.5, 12, 21.5)],
    "Buttons/Overflow.png": [dot(6, 12, 1.5), dot(12, 12, 1.5), dot(18, 12, 1.5)],
    "Buttons/Add.png": [Line(12, 5, 12, 19, width=2), Line(5, 12, 19, 12, width=2)],
    "Buttons/Delete.png": [Line(6.5, 6.5, 17.5, 17.5), Line(17.5, 6.5, 6.5, 17.5)],
}


# ---- rendering and PNG output -------------------------------------------------------------

def render(shapes, scale):
    size = GRID * scale
    side = size * SAMPLES
    covered = bytearray(side * side)
    step = 1.0 / (scale * SAMPLES)
    for shape in shapes:
        left, top, right, bottom = shape.bounds()
        x0, y0 = max(0, int(left / step) - 1), max(0, int(top / step) - 1)
        x1, y1 = min(side, int(right / step) + 2), min(side, int(bottom / step) + 2)
        for sy in range(y0, y1):
            y = (sy + 0.5) * step
            row = sy * side
            for sx in range(x0, x1):
                if not covered[row + sx] and shape.covers((sx + 0.5) * step, y):
                    covered[row + sx] = 1
    alpha = []
    full = SAMPLES * SAMPLES
    for py in range(size):
        line = []
        for px in range(size):
            count = 0
            for sy in range(py * SAMPLES, (py + 1) * SAMPLES):
                start = sy * side + px * SAMPLES
                count += sum(covered[start:start + SAMPLES])
            line.append((count * 255 + full // 2) // full)
        alpha.append(line)
    return alpha


def png(alpha):
    height, width = len(alpha), len(alpha[0])
    raw = bytearray()
    for line in alpha:
        raw.append(0)
        for a in line:
            raw += bytes((*COLOR, a)) if a else b"\0\0\0\0"

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(bytes(raw), 9))
            + chunk(b"IEND", b""))


def main():
    root = os.path.dirname(os.path.abspath(__file__))
    for name, shapes in IMAGES.items():
        for scale, suffix in ((1, ".png"), (2, "@2x.png")):
            path = os.path.join(root, name[:-len(".png")] + suffix)
            os.makedirs(os.path.dirname(path), exist_ok=True)
            data = png(render(shapes, scale))
            with open(path + ".tmp", "wb") as out:
                out.write(data)
            os.replace(path + ".tmp", path)


if __name__ == "__main__":
    main()
