"""Outline geometry for the music font generator.

A path is a list of subpaths; a subpath is a list of segments in absolute coordinates:
("M", p), ("L", p), ("Q", c, p), ("C", c1, c2, p) and ("Z",). Points are (x, y) tuples.
Everything here is pure geometry: parsing SVG path data, affine and free-form mapping,
exact bounds of Bezier segments and writing path data back.
"""

import math
import re

_TOKEN = re.compile(r"[MmLlHhVvCcSsQqTtZzAa]|[-+]?(?:\d+\.?\d*|\.\d+)(?:[eE][-+]?\d+)?")
_ARGS = {"M": 2, "L": 2, "H": 1, "V": 1, "C": 6, "S": 4, "Q": 4, "T": 2, "Z": 0}


class PathError(ValueError):
    pass


def parse(d):
    """Parses SVG path data (no arcs) into absolute segments."""
    tokens = _TOKEN.findall(d)
    path, sub = [], None
    cur = start = (0.0, 0.0)
    last_c = last_q = None
    i, cmd = 0, None
    while i < len(tokens):
        tok = tokens[i]
        if tok.isalpha():
            cmd = tok
            i += 1
            if cmd in "Aa":
                raise PathError("arcs are not supported")
            if cmd in "Zz":
                if sub is not None:
                    sub.append(("Z",))
                cur = start
                last_c = last_q = None
                continue
        elif cmd is None:
            raise PathError("path data starts with a number")
        n = _ARGS[cmd.upper()]
        if i + n > len(tokens):
            raise PathError("truncated path data")
        vals = [float(t) for t in tokens[i:i + n]]
        i += n
        rel = cmd.islower()
        up = cmd.upper()
        ox, oy = cur if rel else (0.0, 0.0)

        def pt(k):
            return (vals[k] + ox, vals[k + 1] + oy)

        if up == "M":
            cur = start = pt(0)
            if sub:
                path.append(sub)
            sub = [("M", cur)]
            last_c = last_q = None
            cmd = "l" if rel else "L"
            continue
        if sub is None:
            sub = [("M", cur)]
        if up in "LHV":
            if up == "L":
                p = pt(0)
            elif up == "H":
                p = (vals[0] + (cur[0] if rel else 0.0), cur[1])
            else:
                p = (cur[0], vals[0] + (cur[1] if rel else 0.0))
            sub.append(("L", p))
            last_c = last_q = None
        elif up == "C":
            c1, c2, p = pt(0), pt(2), pt(4)
            sub.append(("C", c1, c2, p))
            last_c, last_q = c2, None
        elif up == "S":
            c1 = (2 * cur[0] - last_c[0], 2 * cur[1] - last_c[1]) if last_c else cur
            c2, p = pt(0), pt(2)
            sub.append(("C", c1, c2, p))
            last_c, last_q = c2, None
        elif up == "Q":
            c, p = pt(0), pt(2)
            sub.append(("Q", c, p))
            last_q, last_c = c, None
        elif up == "T":
            c = (2 * cur[0] - last_q[0], 2 * cur[1] - last_q[1]) if last_q else cur
            p = pt(0)
            sub.append(("Q", c, p))
            last_q, last_c = c, None
        cur = p
    if sub:
        path.append(sub)
    return path


def map_points(path, fn):
    """Applies fn to every point of the path (anchors and control points alike)."""
    out = []
    for sub in path:
        out.append([(seg[0],) + tuple(fn(p) for p in seg[1:]) for seg in sub])
    return out


def affine(path, a=1.0, b=0.0, c=0.0, d=1.0, e=0.0, f=0.0):
    """x' = a x + c y + e, y' = b x + d y + f."""
    return map_points(path, lambda p: (a * p[0] + c * p[1] + e, b * p[0] + d * p[1] + f))


def translate(path, dx, dy):
    return affine(path, e=dx, f=dy)


def scale(path, sx, sy=None):
    return affine(path, a=sx, d=sx if sy is None else sy)


def to_cubics(path, max_len):
    """Turns lines and quadratics into cubics and splits long lines into pieces of at most
    max_len, so that a free-form mapping can bend them."""
    out = []
    for sub in path:
        cur, start, ns = None, None, []
        for seg in sub:
            kind = seg[0]
            if kind == "M":
                cur = start = seg[1]
                ns.append(seg)
                continue
            if kind == "Z":
                if cur != start and _dist(cur, start) > max_len:
                    ns.extend(_line_cubics(cur, start, max_len))
                ns.append(seg)
                cur = start
                continue
            if kind == "L":
                if _dist(cur, seg[1]) > max_len:
                    ns.extend(_line_cubics(cur, seg[1], max_len))
                else:
                    ns.append(seg)
            elif kind == "Q":
                c, p = seg[1], seg[2]
                c1 = (cur[0] + 2 / 3 * (c[0] - cur[0]), cur[1] + 2 / 3 * (c[1] - cur[1]))
                c2 = (p[0] + 2 / 3 * (c[0] - p[0]), p[1] + 2 / 3 * (c[1] - p[1]))
                ns.append(("C", c1, c2, p))
            else:
                ns.append(seg)
            cur = seg[-1]
        out.append(ns)
    return out


def _dist(a, b):
    return math.hypot(a[0] - b[0], a[1] - b[1])


def _line_cubics(a, b, max_len):
    n = max(1, int(math.ceil(_dist(a, b) / max_len)))
    segs = []
    for k in range(n):
        p0 = _lerp(a, b, k / n)
        p3 = _lerp(a, b, (k + 1) / n)
        segs.append(("C", _lerp(p0, p3, 1 / 3), _lerp(p0, p3, 2 / 3), p3))
    return segs


def _lerp(a, b, t):
    return (a[0] + (b[0] - a[0]) * t, a[1] + (b[1] - a[1]) * t)


def _quad_extrema(p0, c, p1):
    ts = []
    for k in range(2):
        den = p0[k] - 2 * c[k] + p1[k]
        if abs(den) > 1e-12:
            t = (p0[k] - c[k]) / den
            if 0 < t < 1:
                ts.append(t)
    return ts


def _cubic_extrema(p0, c1, c2, p1):
    ts = []
    for k in range(2):
        a = -p0[k] + 3 * c1[k] - 3 * c2[k] + p1[k]
        b = 2 * (p0[k] - 2 * c1[k] + c2[k])
        c = -p0[k] + c1[k]
        if abs(a) < 1e-12:
            if abs(b) > 1e-12:
                ts.append(-c / b)
            continue
        disc = b * b - 4 * a * c
        if disc < 0:
            continue
        r = math.sqrt(disc)
        ts.extend([(-b + r) / (2 * a), (-b - r) / (2 * a)])
    return [t for t in ts if 0 < t < 1]


def _cubic_at(p0, c1, c2, p1, t):
    u = 1 - t
    return tuple(u ** 3 * p0[k] + 3 * u * u * t * c1[k] + 3 * u * t * t * c2[k] + t ** 3 * p1[k] for k in range(2))


def _quad_at(p0, c, p1, t):
    u = 1 - t
    return tuple(u * u * p0[k] + 2 * u * t * c[k] + t * t * p1[k] for k in range(2))


def bounds(path):
    """Exact bounds (x0, y0, x1, y1) of the outline, curves included; None when empty."""
    pts = []
    for sub in path:
        cur = None
        for seg in sub:
            kind = seg[0]
            if kind == "Z":
                continue
            if kind in "ML":
                pts.append(seg[1])
            elif kind == "Q":
                pts.append(seg[2])
                pts.extend(_quad_at(cur, seg[1], seg[2], t) for t in _quad_extrema(cur, seg[1], seg[2]))
            elif kind == "C":
                pts.append(seg[3])
                pts.extend(_cubic_at(cur, seg[1], seg[2], seg[3], t)
                           for t in _cubic_extrema(cur, seg[1], seg[2], seg[3]))
            cur = seg[-1]
    if not pts:
        return None
    xs = [p[0] for p in pts]
    ys = [p[1] for p in pts]
    return (min(xs), min(ys), max(xs), max(ys))


def union(*boxes):
    boxes = [b for b in boxes if b]
    if not boxes:
        return None
    return (min(b[0] for b in boxes), min(b[1] for b in boxes), max(b[2] for b in boxes), max(b[3] for b in boxes))


def _num(v):
    s = "%.1f" % v
    s = s.rstrip("0").rstrip(".")
    return "0" if s in ("-0", "") else s


def to_d(path):
    parts = []
    for sub in path:
        for seg in sub:
            if seg[0] == "Z":
                parts.append("Z")
            else:
                parts.append(seg[0] + " ".join("%s %s" % (_num(p[0]), _num(p[1])) for p in seg[1:]))
    return "".join(parts)


# Simple shapes, all in the caller's units with y pointing down.

def polygon(points):
    sub = [("M", points[0])] + [("L", p) for p in points[1:]] + [("Z",)]
    return [sub]


def rect(x0, y0, x1, y1):
    return polygon([(x0, y0), (x1, y0), (x1, y1), (x0, y1)])


def thick_line(a, b, width):
    """A filled bar of the given width from a to b."""
    dx, dy = b[0] - a[0], b[1] - a[1]
    n = math.hypot(dx, dy) or 1.0
    ox, oy = -dy / n * width / 2, dx / n * width / 2
    return polygon([(a[0] + ox, a[1] + oy), (b[0] + ox, b[1] + oy), (b[0] - ox, b[1] - oy), (a[0] - ox, a[1] - oy)])


def ellipse(cx, cy, rx, ry, reverse=False):
    k = 0.5522847498
    pts = [(cx + rx, cy), (cx, cy + ry), (cx - rx, cy), (cx, cy - ry)]
    if reverse:
        pts = [pts[0], pts[3], pts[2], pts[1]]
    sub = [("M", pts[0])]
    for i in range(4):
        p0, p1 = pts[i], pts[(i + 1) % 4]
        # tangent directions follow the circle in the chosen sense
        t0 = ((p0[1] - cy) / ry * -rx * (1 if not reverse else -1), (p0[0] - cx) / rx * ry * (1 if not reverse else -1))
        t1 = ((p1[1] - cy) / ry * -rx * (1 if not reverse else -1), (p1[0] - cx) / rx * ry * (1 if not reverse else -1))
        c1 = (p0[0] + k * t0[0], p0[1] + k * t0[1])
        c2 = (p1[0] - k * t1[0], p1[1] - k * t1[1])
        sub.append(("C", c1, c2, p1))
    sub.append(("Z",))
    return [sub]


def ring(cx, cy, rx, ry, width):
    """An ellipse outline of the given stroke width, as a filled shape with a hole."""
    return ellipse(cx, cy, rx + width / 2, ry + width / 2) + ellipse(cx, cy, rx - width / 2, ry - width / 2, reverse=True)
