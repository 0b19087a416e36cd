"""A small anti-aliased rasteriser on signed distances, standard library only.

Shapes answer the signed distance of a point to their edge (negative inside) in design units; a
canvas renders each one at a scale (1x, 2x) by coverage from that distance, and writes PNG.
Output is deterministic: the same drawing gives the same bytes.
"""
import math
import struct
import zlib

INF = float("inf")


def colour(spec, alpha=1.0):
    """'#RRGGBB' or '#RRGGBBAA' (or a tuple) as (r, g, b, a) floats."""
    if isinstance(spec, tuple):
        return spec
    s = spec.lstrip("#")
    r, g, b = (int(s[i:i + 2], 16) / 255.0 for i in (0, 2, 4))
    a = int(s[6:8], 16) / 255.0 if len(s) == 8 else 1.0
    return (r, g, b, a * alpha)


# --- shapes ----------------------------------------------------------------------------------

class Shape:
    def bbox(self):
        raise NotImplementedError

    def sd(self, x, y):
        raise NotImplementedError

    def __or__(self, other):
        return Union(self, other)

    def __and__(self, other):
        return Intersect(self, other)

    def __sub__(self, other):
        return Subtract(self, other)


class Circle(Shape):
    def __init__(self, cx, cy, r):
        self.cx, self.cy, self.r = cx, cy, r

    def bbox(self):
        return (self.cx - self.r, self.cy - self.r, self.cx + self.r, self.cy + self.r)

    def sd(self, x, y):
        return math.hypot(x - self.cx, y - self.cy) - self.r


class Ring(Shape):
    """The outline of a circle, `w` wide."""

    def __init__(self, cx, cy, r, w):
        self.cx, self.cy, self.r, self.h = cx, cy, r, w / 2.0

    def bbox(self):
        e = self.r + self.h
        return (self.cx - e, self.cy - e, self.cx + e, self.cy + e)

    def sd(self, x, y):
        return abs(math.hypot(x - self.cx, y - self.cy) - self.r) - self.h


class Ellipse(Shape):
    def __init__(self, cx, cy, rx, ry, w=None):
        self.cx, self.cy, self.rx, self.ry = cx, cy, rx, ry
        self.h = None if w is None else w / 2.0  # an outline `w` wide, or filled

    def bbox(self):
        e = self.h or 0
        return (self.cx - self.rx - e, self.cy - self.ry - e, self.cx + self.rx + e, self.cy + self.ry + e)

    def sd(self, x, y):
        dx, dy = (x - self.cx) / self.rx, (y - self.cy) / self.ry
        k = math.hypot(dx, dy)
        if k == 0:
            d = -min(self.rx, self.ry)
        else:
            # The distance along the ray, scaled by the ellipse's slope there: close near the edge.
            gx, gy = dx / self.rx, dy / self.ry
            d = (k - 1) * k / math.hypot(gx, gy) if (gx or gy) else (k - 1) * min(self.rx, self.ry)
        return d if self.h is None else abs(d) - self.h


class RRect(Shape):
    """A rectangle with round corners of radius r; with `w`, only its outline, w wide."""

    def __init__(self, x0, y0, x1, y1, r=0.0, w=None):
        self.x0, self.y0, self.x1, self.y1 = x0, y0, x1, y1
        self.r = min(r, (x1 - x0) / 2.0, (y1 - y0) / 2.0)
        self.h = None if w is None else w / 2.0

    def bbox(self):
        e = self.h or 0
        return (self.x0 - e, self.y0 - e, self.x1 + e, self.y1 + e)

    def sd(self, x, y):
        cx, cy = (self.x0 + self.x1) / 2.0, (self.y0 + self.y1) / 2.0
        hx, hy = (self.x1 - self.x0) / 2.0 - self.r, (self.y1 - self.y0) / 2.0 - self.r
        qx, qy = abs(x - cx) - hx, abs(y - cy) - hy
        d = math.hypot(max(qx, 0), max(qy, 0)) + min(max(qx, qy), 0) - self.r
        return d if self.h is None else abs(d) - self.h


def _segment_distance(px, py, ax, ay, bx, by):
    vx, vy = bx - ax, by - ay
    wx, wy = px - ax, py - ay
    ll = vx * vx + vy * vy
    t = 0.0 if ll == 0 else max(0.0, min(1.0, (wx * vx + wy * vy) / ll))
    return math.hypot(wx - t * vx, wy - t * vy)


class _SegmentIndex:
    """Segments bucketed by grid cell (for distances) and by horizontal band (for crossings)."""

    CELL = 4.0

    def __init__(self, segments, reach):
        self.segments = segments
        self.cells = {}
        self.bands = {}
        c = self.CELL
        for s in segments:
            ax, ay, bx, by = s
            x0, x1 = min(ax, bx) - reach, max(ax, bx) + reach
            y0, y1 = min(ay, by) - reach, max(ay, by) + reach
            for i in range(int(math.floor(x0 / c)), int(math.floor(x1 / c)) + 1):
                for j in range(int(math.floor(y0 / c)), int(math.floor(y1 / c)) + 1):
                    self.cells.setdefault((i, j), []).append(s)
            for j in range(int(math.floor(min(ay, by) / c)), int(math.floor(max(ay, by) / c)) + 1):
                self.bands.setdefault(j, []).append(s)

    def distance(self, x, y, far):
        near = self.cells.get((int(math.floor(x / self.CELL)), int(math.floor(y / self.CELL))))
        if not near:
            return far
        return min(_segment_distance(x, y, *s) for s in near)

    def inside(self, x, y):
        inside = False
        for ax, ay, bx, by in self.bands.get(int(math.floor(y / self.CELL)), ()):
            if (ay > y) != (by > y) and x < (bx - ax) * (y - ay) / (by - ay) + ax:
                inside = not inside
        return inside


class Path(Shape):
    """A stroke through points, w wide, with round joins and caps."""

    def __init__(self, points, w, closed=False):
        pts = list(points)
        if closed:
            pts.append(pts[0])
        self.points = pts
        self.h = w / 2.0
        segs = [(pts[i][0], pts[i][1], pts[i + 1][0], pts[i + 1][1]) for i in range(len(pts) - 1)]
        self.index = _SegmentIndex(segs, self.h + 2.0)

    def bbox(self):
        xs = [p[0] for p in self.points]
        ys = [p[1] for p in self.points]
        return (min(xs) - self.h, min(ys) - self.h, max(xs) + self.h, max(ys) + self.h)

    def sd(self, x, y):
        return self.index.distance(x, y, self.h + 2.0) - self.h


def Segment(x0, y0, x1, y1, w):
    return Path([(x0, y0), (x1, y1)], w)


class Polygon(Shape):
    def __init__(self, points, round=0.0):
        self.points = list(points)
        self.round = round  # grows the shape by this much with round corners
        n = len(self.points)
        segs = [(self.points[i][0], self.points[i][1], self.points[(i + 1) % n][0], self.points[(i + 1) % n][1])
                for i in range(n)]
        self.index = _SegmentIndex(segs, 2.0 + round)

    def bbox(self):
        xs = [p[0] for p in self.points]
        ys = [p[1] for p in self.points]
        r = self.round
        return (min(xs) - r, min(ys) - r, max(xs) + r, max(ys) + r)

    def sd(self, x, y):
        d = self.index.distance(x, y, 2.0 + self.round)
        return (-d if self.index.inside(x, y) else d) - self.round


class Arc(Shape):
    """A stroke along a circle from angle a0 to a1 (degrees, clockwise on screen: 90 is down)."""

    def __init__(self, cx, cy, r, a0, a1, w):
        self.cx, self.cy, self.r, self.h = cx, cy, r, w / 2.0
        self.a0, self.span = a0 % 360.0, (a1 - a0)
        self.ends = [(cx + r * math.cos(math.radians(a)), cy + r * math.sin(math.radians(a))) for a in (a0, a1)]

    def bbox(self):
        e = self.r + self.h
        return (self.cx - e, self.cy - e, self.cx + e, self.cy + e)

    def sd(self, x, y):
        dx, dy = x - self.cx, y - self.cy
        t = (math.degrees(math.atan2(dy, dx)) - self.a0) % 360.0
        if t <= self.span:
            d = abs(math.hypot(dx, dy) - self.r)
        else:
            d = min(math.hypot(x - ex, y - ey) for ex, ey in self.ends)
        return d - self.h


class Union(Shape):
    def __init__(self, *shapes):
        self.shapes = shapes

    def bbox(self):
        boxes = [s.bbox() for s in self.shapes]
        return (min(b[0] for b in boxes), min(b[1] for b in boxes), max(b[2] for b in boxes), max(b[3] for b in boxes))

    def sd(self, x, y):
        return min(s.sd(x, y) for s in self.shapes)


class Intersect(Shape):
    def __init__(self, a, b):
        self.a, self.b = a, b

    def bbox(self):
        p, q = self.a.bbox(), self.b.bbox()
        return (max(p[0], q[0]), max(p[1], q[1]), min(p[2], q[2]), min(p[3], q[3]))

    def sd(self, x, y):
        return max(self.a.sd(x, y), self.b.sd(x, y))


class Subtract(Shape):
    def __init__(self, a, b):
        self.a, self.b = a, b

    def bbox(self):
        return self.a.bbox()

    def sd(self, x, y):
        return max(self.a.sd(x, y), -self.b.sd(x, y))


class Rotated(Shape):
    """A shape turned by `degrees` (clockwise on screen) about (ox, oy)."""

    def __init__(self, shape, degrees, ox, oy):
        self.shape, self.ox, self.oy = shape, ox, oy
        a = math.radians(degrees)
        self.c, self.s = math.cos(a), math.sin(a)

    def bbox(self):
        x0, y0, x1, y1 = self.shape.bbox()
        pts = [self._forward(x, y) for x in (x0, x1) for y in (y0, y1)]
        return (min(p[0] for p in pts), min(p[1] for p in pts), max(p[0] for p in pts), max(p[1] for p in pts))

    def _forward(self, x, y):
        dx, dy = x - self.ox, y - self.oy
        return (self.ox + dx * self.c - dy * self.s, self.oy + dx * self.s + dy * self.c)

    def sd(self, x, y):
        dx, dy = x - self.ox, y - self.oy
        return self.shape.sd(self.ox + dx * self.c + dy * self.s, self.oy - dx * self.s + dy * self.c)


class Moved(Shape):
    """A shape scaled by k about the origin, then moved by (dx, dy)."""

    def __init__(self, shape, dx, dy, k=1.0):
        self.shape, self.dx, self.dy, self.k = shape, dx, dy, k

    def bbox(self):
        x0, y0, x1, y1 = self.shape.bbox()
        k = self.k
        return (x0 * k + self.dx, y0 * k + self.dy, x1 * k + self.dx, y1 * k + self.dy)

    def sd(self, x, y):
        return self.shape.sd((x - self.dx) / self.k, (y - self.dy) / self.k) * self.k


def sampled(f, x0, x1, n=24):
    """Points of y = f(x) from x0 to x1."""
    return [(x0 + (x1 - x0) * i / n, f(x0 + (x1 - x0) * i / n)) for i in range(n + 1)]


def cubic(p0, p1, p2, p3, n=24):
    pts = []
    for i in range(n + 1):
        t = i / n
        u = 1 - t
        pts.append(tuple(u * u * u * a + 3 * u * u * t * b + 3 * u * t * t * c + t * t * t * d
                         for a, b, c, d in zip(p0, p1, p2, p3)))
    return pts


# --- canvas ----------------------------------------------------------------------------------

class Canvas:
    """A drawing of w x h design units, rendered at `scale` pixels per unit.

    Drawing calls take a shape and a colour; `offset` and `k` place a drawing made on another grid
    (a 24-unit icon drawn into a 16-pixel one, a pane into its rectangle)."""

    def __init__(self, w, h, scale):
        self.scale = scale
        self.width = int(round(w * scale))
        self.height = int(round(h * scale))
        self.rgba = [0.0] * (self.width * self.height * 4)  # premultiplied
        self.dx, self.dy, self.k = 0.0, 0.0, 1.0

    def place(self, dx=0.0, dy=0.0, k=1.0):
        self.dx, self.dy, self.k = dx, dy, k

    def draw(self, shape, spec, alpha=1.0):
        if self.dx or self.dy or self.k != 1.0:
            shape = Moved(shape, self.dx, self.dy, self.k)
        r, g, b, a = colour(spec, alpha)
        s = self.scale
        x0, y0, x1, y1 = shape.bbox()
        ix0, iy0 = max(0, int(math.floor(x0 * s)) - 1), max(0, int(math.floor(y0 * s)) - 1)
        ix1, iy1 = min(self.width, int(math.ceil(x1 * s)) + 1), min(self.height, int(math.ceil(y1 * s)) + 1)
        px = self.rgba
        for iy in range(iy0, iy1):
            y = (iy + 0.5) / s
            row = iy * self.width
            for ix in range(ix0, ix1):
                d = shape.sd((ix + 0.5) / s, y) * s
                if d >= 0.5:
                    continue
                cover = a if d <= -0.5 else a * (0.5 - d)
                i = (row + ix) * 4
                keep = 1.0 - cover
                px[i] = r * cover + px[i] * keep
                px[i + 1] = g * cover + px[i + 1] * keep
                px[i + 2] = b * cover + px[i + 2] * keep
                px[i + 3] = cover + px[i + 3] * keep

    def fill(self, spec):
        r, g, b, a = colour(spec)
        self.rgba = [r * a, g * a, b * a, a] * (self.width * self.height)

    def png(self):
        rows = []
        px = self.rgba
        for y in range(self.height):
            row = bytearray([0])
            for x in range(self.width):
                i = (y * self.width + x) * 4
                a = px[i + 3]
                if a <= 0:
                    row += b"\0\0\0\0"
                    continue
                row += bytes(min(255, int(round(v / a * 255))) for v in (px[i], px[i + 1], px[i + 2]))
                row.append(min(255, int(round(a * 255))))
            rows.append(bytes(row))

        def chunk(kind, data):
            body = kind + data
            return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

        header = struct.pack(">IIBBBBB", self.width, self.height, 8, 6, 0, 0, 0)
        return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(b"".join(rows), 9))
                + chunk(b"IEND", b""))
