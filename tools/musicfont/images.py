"""The renderer's small images, drawn here and written as RGBA PNG files.

Each picture is a list of layers (colour, coverage test); a pixel's coverage is sampled
on a 4 x 4 grid so that edges come out antialiased.
"""

import math
import os
import struct
import zlib

SAMPLES = 4


def png_bytes(width, height, pixels):
    """pixels: rows of (r, g, b, a) tuples."""
    raw = bytearray()
    for row in pixels:
        raw.append(0)
        for r, g, b, a in row:
            raw += bytes((r, g, b, a))

    def chunk(kind, data):
        c = struct.pack(">I", len(data)) + kind + data
        return c + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(bytes(raw), 9))
            + chunk(b"IEND", b""))


def render(width, height, layers):
    """layers: (rgb, inside(x, y) -> bool) painted in order over transparency."""
    rows = []
    for py in range(height):
        row = []
        for px in range(width):
            r = g = b = a = 0.0
            for rgb, inside in layers:
                hits = 0
                for sy in range(SAMPLES):
                    for sx in range(SAMPLES):
                        if inside(px + (sx + 0.5) / SAMPLES, py + (sy + 0.5) / SAMPLES):
                            hits += 1
                cov = hits / (SAMPLES * SAMPLES)
                if cov == 0:
                    continue
                # source-over with premultiplied values
                na = cov + a * (1 - cov)
                r = (rgb[0] * cov + r * a * (1 - cov)) / na
                g = (rgb[1] * cov + g * a * (1 - cov)) / na
                b = (rgb[2] * cov + b * a * (1 - cov)) / na
                a = na
            row.append((int(round(r)), int(round(g)), int(round(b)), int(round(a * 255))))
        rows.append(row)
    return png_bytes(width, height, rows)


def box(x0, y0, x1, y1):
    return lambda x, y: x0 <= x < x1 and y0 <= y < y1


def rounded_box(x0, y0, x1, y1, r):
    def inside(x, y):
        if not (x0 <= x < x1 and y0 <= y < y1):
            return False
        cx = min(max(x, x0 + r), x1 - r)
        cy = min(max(y, y0 + r), y1 - r)
        return (x - cx) ** 2 + (y - cy) ** 2 <= r * r
    return inside


def disc(cx, cy, r):
    return lambda x, y: (x - cx) ** 2 + (y - cy) ** 2 <= r * r


def ring(cx, cy, r, w):
    return lambda x, y: (r - w / 2) ** 2 <= (x - cx) ** 2 + (y - cy) ** 2 <= (r + w / 2) ** 2


def minus(a, b):
    return lambda x, y: a(x, y) and not b(x, y)


def any_of(*fs):
    return lambda x, y: any(f(x, y) for f in fs)


def triangle(p, q, r):
    def side(a, b, x, y):
        return (b[0] - a[0]) * (y - a[1]) - (b[1] - a[1]) * (x - a[0])

    def inside(x, y):
        s = (side(p, q, x, y), side(q, r, x, y), side(r, p, x, y))
        return all(v >= 0 for v in s) or all(v <= 0 for v in s)
    return inside


BUTTON = (70, 110, 170)
WHITE = (255, 255, 255)
DARK = (60, 60, 60)
GOLD = (200, 160, 40)


def button(symbol):
    face = rounded_box(0, 0, 9, 9, 2)
    return render(9, 9, [(BUTTON, face), (WHITE, symbol)])


def padlock(closed):
    body = rounded_box(3, 7, 13, 15, 1.5)
    keyhole = any_of(disc(8, 10.3, 1.2), box(7.5, 10.5, 8.5, 13))
    outer, inner = 4.2, 2.6
    if closed:
        shackle = any_of(
            minus(disc(8, 5.5, outer), disc(8, 5.5, inner)),
            box(8 - outer, 5.5, 8 - inner, 7.5), box(8 + inner, 5.5, 8 + outer, 7.5))
        shackle_region = lambda x, y: y <= 7.5 and shackle(x, y)  # noqa: E731
        colour = GOLD
    else:
        # open: the shackle is lifted, its left leg out of the body
        cy, r_out, r_in = 3.8, 3.6, 2.2
        arc = minus(disc(8, cy, r_out), disc(8, cy, r_in))
        shackle = any_of(lambda x, y: y <= cy and arc(x, y),
                         box(8 + r_in, cy, 8 + r_out, 7.5), box(8 - r_out, cy, 8 - r_in, 5.2))
        shackle_region = shackle
        colour = (150, 150, 150)
    return render(16, 16, [(DARK, shackle_region), (colour, body), (DARK, keyhole)])


def egg():
    w, h = 192, 256
    cx, cy = w / 2, h * 0.56

    def shell(x, y):
        # an egg: an ellipse whose width shrinks towards the top
        ny = (y - cy) / (h * 0.42)
        if abs(ny) > 1:
            return False
        half = (w * 0.40) * math.sqrt(1 - ny * ny) * (1 - 0.18 * (-ny if ny < 0 else -0.25 * ny))
        return abs(x - cx) <= half

    shine = disc(cx - 28, cy - 52, 16)
    band = lambda x, y: shell(x, y) and abs((y - cy) + 0.25 * math.sin((x - cx) / 9) * 14) < 9  # noqa: E731
    dots = any_of(*[disc(cx + dx, cy + dy, 6) for dx, dy in ((-40, 40), (0, 55), (40, 40), (-20, -20), (25, -10))])
    return render(w, h, [((235, 220, 190), shell), ((190, 80, 60), band),
                         ((80, 120, 190), lambda x, y: shell(x, y) and dots(x, y)),
                         ((255, 250, 240), lambda x, y: shell(x, y) and shine(x, y))])


def write_all(outdir):
    plus = any_of(box(2, 4, 7, 5), box(4, 2, 5, 7))
    dash = box(2, 4, 7, 5)
    zero = ring(4.5, 4.5, 2.2, 1.0)
    pull = lambda x, y: triangle((0.5, 0.5), (10.5, 0.5), (5.5, 8.5))(x, y)  # noqa: E731
    files = {
        "more.png": button(plus),
        "less.png": button(dash),
        "zero.png": button(zero),
        "pull.png": render(11, 9, [((90, 90, 90), pull), (WHITE, box(3.5, 2, 7.5, 3))]),
        "egg.png": egg(),
        "lock-off.png": padlock(False),
        "lock-on.png": padlock(True),
    }
    for name, data in files.items():
        with open(os.path.join(outdir, name), "wb") as f:
            f.write(data)
