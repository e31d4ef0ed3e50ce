#!/usr/bin/env python3
"""Draws Quillore's own artwork and writes it next to this script.

    python3 resources/make_art.py            # rewrites every file
    python3 resources/make_art.py OUTDIR     # writes into OUTDIR instead

Only the standard library is used, so the art can be rebuilt on any machine
with a Python 3 interpreter. The output is deterministic: the same script
always produces byte-identical files (no timestamps in any chunk).

Files written:
    quillore.png      256x256 application icon
    quillore-N.png    the same at N = 128, 64, 48, 32, 24, 22 and 16 pixels, the
                      sizes of the desktop's hicolor icon theme (each redrawn for
                      its size, not scaled down: heavier strokes when small, and
                      a simplified drawing at 16 so it stays readable)
    quillore.svg      the 256-unit drawing as vector paths, for the theme's
                      scalable folder
    quillore.ico      16, 32, 48 (BMP entries) and 256 (PNG entry)
    HAND-M.CUR        32x32 pointing hand, hotspot at the fingertip
    drag.ico          32x32 "drag a row" pointer, arrow tip at the centre
"""

import math
import os
import struct
import sys
import zlib

# ---------------------------------------------------------------------------
# Rasteriser: non-zero winding polygon fill with exact horizontal coverage and
# SUB vertical samples per pixel, composited in premultiplied RGBA floats.
# ---------------------------------------------------------------------------

SUB = 16


def hex_colour(text, alpha=1.0):
    text = text.lstrip("#")
    return (int(text[0:2], 16) / 255.0, int(text[2:4], 16) / 255.0,
            int(text[4:6], 16) / 255.0, alpha)


class Canvas:
    def __init__(self, width, height):
        self.w = width
        self.h = height
        # premultiplied r, g, b, a per pixel
        self.px = [[0.0, 0.0, 0.0, 0.0] for _ in range(width * height)]

    def fill(self, polygons, colour):
        """Fills the union of the polygons (coordinates in pixels)."""
        edges = []
        for poly in polygons:
            if len(poly) < 3:
                continue
            # Overlapping parts only merge under the non-zero rule when every
            # outline runs the same way round.
            if _signed_area(poly) < 0:
                poly = list(reversed(poly))
            n = len(poly)
            for i in range(n):
                x0, y0 = poly[i]
                x1, y1 = poly[(i + 1) % n]
                if y0 == y1:
                    continue
                direction = 1 if y1 > y0 else -1
                if y0 > y1:
                    x0, y0, x1, y1 = x1, y1, x0, y0
                edges.append((y0, y1, x0, (x1 - x0) / (y1 - y0), direction))
        if not edges:
            return
        top = max(0, int(math.floor(min(e[0] for e in edges))))
        bottom = min(self.h, int(math.ceil(max(e[1] for e in edges))))
        cr, cg, cb, ca = colour
        w = self.w
        weight = 1.0 / SUB
        for py in range(top, bottom):
            row_edges = [e for e in edges if e[0] < py + 1 and e[1] > py]
            if not row_edges:
                continue
            part = [0.0] * (w + 1)
            diff = [0.0] * (w + 2)
            touched = False
            for k in range(SUB):
                sy = py + (k + 0.5) / SUB
                hits = []
                for (y0, y1, x0, slope, direction) in row_edges:
                    if y0 <= sy < y1:
                        hits.append((x0 + (sy - y0) * slope, direction))
                if not hits:
                    continue
                hits.sort()
                winding = 0
                start = 0.0
                for x, direction in hits:
                    before = winding
                    winding += direction
                    if before == 0 and winding != 0:
                        start = x
                    elif before != 0 and winding == 0:
                        a = max(0.0, start)
                        b = min(float(w), x)
                        if b <= a:
                            continue
                        touched = True
                        ia = int(a)
                        ib = int(b)
                        if ia == ib:
                            part[ia] += (b - a) * weight
                        else:
                            part[ia] += (ia + 1 - a) * weight
                            diff[ia + 1] += weight
                            diff[ib] -= weight
                            if ib < w:
                                part[ib] += (b - ib) * weight
            if not touched:
                continue
            run = 0.0
            base = py * w
            for x in range(w):
                run += diff[x]
                cover = run + part[x]
                if cover <= 1e-6:
                    continue
                if cover > 1.0:
                    cover = 1.0
                a = ca * cover
                p = self.px[base + x]
                keep = 1.0 - a
                p[0] = cr * a + p[0] * keep
                p[1] = cg * a + p[1] * keep
                p[2] = cb * a + p[2] * keep
                p[3] = a + p[3] * keep

    def rgba_rows(self):
        """Rows of straight (non-premultiplied) 8-bit RGBA tuples, top first."""
        rows = []
        for y in range(self.h):
            row = []
            for x in range(self.w):
                r, g, b, a = self.px[y * self.w + x]
                if a <= 0.0:
                    row.append((0, 0, 0, 0))
                    continue
                row.append((_byte(r / a), _byte(g / a), _byte(b / a), _byte(a)))
            rows.append(row)
        return rows


def _byte(v):
    return max(0, min(255, int(round(v * 255.0))))


def _signed_area(poly):
    s = 0.0
    n = len(poly)
    for i in range(n):
        x0, y0 = poly[i]
        x1, y1 = poly[(i + 1) % n]
        s += x0 * y1 - x1 * y0
    return s / 2.0


# ---------------------------------------------------------------------------
# Shapes, all returned as polygons
# ---------------------------------------------------------------------------

def _arc_steps(r):
    return max(8, int(r * 2.5))


def capsule(p0, p1, r):
    """A segment with round ends: a line of width 2r."""
    (x0, y0), (x1, y1) = p0, p1
    angle = math.atan2(y1 - y0, x1 - x0)
    n = _arc_steps(r)
    pts = []
    for i in range(n + 1):
        t = angle - math.pi / 2 + math.pi * i / n
        pts.append((x1 + r * math.cos(t), y1 + r * math.sin(t)))
    for i in range(n + 1):
        t = angle + math.pi / 2 + math.pi * i / n
        pts.append((x0 + r * math.cos(t), y0 + r * math.sin(t)))
    return pts


def stroke(points, r, closed=False):
    """Polyline of width 2r with round joins, as a union of capsules."""
    segs = list(zip(points, points[1:]))
    if closed:
        segs.append((points[-1], points[0]))
    return [capsule(a, b, r) for a, b in segs]


def rounded_rect(x0, y0, x1, y1, r):
    r = max(0.0, min(r, (x1 - x0) / 2, (y1 - y0) / 2))
    if r == 0:
        return [(x0, y0), (x1, y0), (x1, y1), (x0, y1)]
    n = _arc_steps(r) // 2 + 2
    pts = []
    for cx, cy, start in ((x1 - r, y0 + r, -90), (x1 - r, y1 - r, 0),
                          (x0 + r, y1 - r, 90), (x0 + r, y0 + r, 180)):
        for i in range(n + 1):
            t = math.radians(start + 90.0 * i / n)
            pts.append((cx + r * math.cos(t), cy + r * math.sin(t)))
    return pts


def transform(polys, scale, dx=0.0, dy=0.0):
    return [[(x * scale + dx, y * scale + dy) for x, y in p] for p in polys]


# ---------------------------------------------------------------------------
# Artwork
# ---------------------------------------------------------------------------

INK = hex_colour("#22314d")        # outlines, quill shaft
PAPER = hex_colour("#fbfbf8")
FOLD = hex_colour("#c7d4e8")
FIELD = hex_colour("#9bb8e6")      # template placeholder lines
HEADER = hex_colour("#3a74d4")     # template title block
FEATHER = hex_colour("#f08a24")
FEATHER_DARK = hex_colour("#c5641a")
WHITE = hex_colour("#ffffff")
BLACK = hex_colour("#000000")


def _quill_vane(base, tip, width, lean):
    """Feather outline between base and tip; `lean` makes one side fuller."""
    bx, by = base
    tx, ty = tip
    ax, ay = tx - bx, ty - by
    length = math.hypot(ax, ay)
    ux, uy = ax / length, ay / length
    nx, ny = -uy, ux
    left, right = [], []
    steps = 40
    for i in range(steps + 1):
        t = i / steps
        half = width * math.sin(math.pi * (t ** 0.75)) ** 0.9
        cx, cy = bx + ax * t, by + ay * t
        left.append((cx + nx * half * lean, cy + ny * half * lean))
        right.append((cx - nx * half, cy - ny * half))
    return left + list(reversed(right[1:-1]))


def _notch(vane_side_point, towards, depth):
    x, y = vane_side_point
    tx, ty = towards
    return (x + (tx - x) * depth, y + (ty - y) * depth)


def draw_icon(size, canvas=None):
    """The application icon: a page of a template, its corner folded, and a
    quill writing on it. Drawn in a 256-unit space and scaled; small sizes get
    whole-pixel lines and fewer details instead of a blurred reduction."""
    c = canvas if canvas is not None else Canvas(size, size)
    s = size / 256.0
    small = size <= 20
    medium = 20 < size <= 48
    # Outline width in device pixels; at small sizes an outline that straddles
    # two pixel columns turns into a grey smear, so edges are snapped.
    line_px = {16: 1, 22: 1, 24: 1, 32: 1, 48: 2, 64: 2}.get(size, max(1.0, 7.0 * s))
    line = line_px / s

    def edge(u):
        p = u * s
        if isinstance(line_px, int) and line_px % 2 == 1:
            p = math.floor(p) + 0.5
        else:
            p = round(p)
        return p / s

    def grid(u):
        return round(u * s) / s

    # The page: left and top edges, the right edge starts below the fold.
    if small:
        x0, y0, x1, y1, fold = 8.0, 8.0, 200.0, 248.0, 64.0
    else:
        x0, y0, x1, y1, fold = 40.0, 20.0, 190.0, 236.0, 48.0
    x0, y0, x1, y1 = edge(x0), edge(y0), edge(x1), edge(y1)
    fold = edge(x1 - fold)
    fold = x1 - fold
    page = [(x0, y0), (x1 - fold, y0), (x1, y0 + fold), (x1, y1), (x0, y1)]
    c.fill(transform([page], s), PAPER)

    # Template content: a title block and placeholder lines.
    if small:
        c.fill(transform([[(32, 48), (112, 48), (112, 80), (32, 80)]], s), HEADER)
        for yy, right in ((128, 128), (176, 96), (208, 80)):
            c.fill(transform([[(32, yy), (right, yy), (right, yy + 16),
                               (32, yy + 16)]], s), FIELD)
    else:
        c.fill(transform([rounded_rect(grid(64), grid(52), grid(124), grid(80),
                                       5)], s), HEADER)
        bar = 14.0 if medium else 10.0
        rows = [(104, 166), (132, 166), (160, 130), (188, 110)]
        for yy, right in rows:
            top = grid(yy)
            c.fill(transform([rounded_rect(grid(64), top, grid(right),
                                           top + max(bar, 1.0 / s), bar / 2)], s),
                   FIELD)

    # The folded corner and the page outline.
    flap = [(x1 - fold, y0), (x1 - fold, y0 + fold), (x1, y0 + fold)]
    c.fill(transform([flap], s), FOLD)
    c.fill(transform(stroke(page, line / 2, closed=True), s), INK)
    c.fill(transform(stroke([(x1 - fold, y0), (x1 - fold, y0 + fold),
                             (x1, y0 + fold)], line / 2), s), INK)

    # The quill, nib on the page, feather leaving it at the upper right.
    if small:
        nib, base, tip = (104.0, 232.0), (136.0, 176.0), (250.0, 6.0)
        vane_width = 44.0
    else:
        nib, base, tip = (124.0, 214.0), (150.0, 174.0), (240.0, 22.0)
        vane_width = 30.0 if not medium else 34.0
    vane = _quill_vane(base, tip, vane_width, 0.8)
    if not (small or medium):
        # Two small splits in the barbs, as real feathers have.
        n = len(vane)
        half = n // 2
        cut_left = int(half * 0.42)
        cut_right = n - int(half * 0.62)

        def axis_pt(t):
            return (base[0] + (tip[0] - base[0]) * t,
                    base[1] + (tip[1] - base[1]) * t)
        vane.insert(cut_left + 1, _notch(vane[cut_left], axis_pt(0.48), 0.55))
        vane.insert(cut_right + 2,
                    _notch(vane[cut_right + 1], axis_pt(0.66), 0.5))
    c.fill(transform([vane], s), FEATHER)
    if not small:
        # The lower half of the vane a shade darker gives the feather depth.
        inner = _quill_vane(base, tip, vane_width, 0.8)
        lower = inner[41:] + [base]
        c.fill(transform([lower], s), FEATHER_DARK)
        c.fill(transform(stroke(vane, line / 2 * 0.8, closed=True), s), INK)
    shaft_r = (line / 2) * (0.6 if not small else 0.9)
    c.fill(transform([capsule(base, (tip[0] - 6, tip[1] + 10), shaft_r)], s),
           INK)
    # The nib: a tapered point from the base of the feather to the paper.
    dx, dy = base[0] - nib[0], base[1] - nib[1]
    ln = math.hypot(dx, dy)
    nx, ny = -dy / ln, dx / ln
    nib_w = 9.0 if not small else 14.0
    nib_poly = [nib, (base[0] + nx * nib_w, base[1] + ny * nib_w),
                (base[0] + dx * 0.12, base[1] + dy * 0.12),
                (base[0] - nx * nib_w, base[1] - ny * nib_w)]
    c.fill(transform([nib_poly], s), INK)
    return c


def draw_hand():
    """32x32 pointing hand: white glove, black outline, index finger up.
    Every part is a capsule or rounded box; drawing each one grown by the
    outline width in black first, then at its own size in white, leaves a
    single outline around the union."""
    c = Canvas(32, 32)
    o = 1.15
    fingers = [
        ((11.5, 3.6), (11.5, 17.0), 2.4),    # index
        ((15.9, 12.0), (15.9, 18.0), 2.2),   # middle
        ((20.1, 12.8), (20.1, 19.0), 2.1),   # ring
        ((24.1, 14.2), (24.1, 20.0), 1.9),   # little
    ]
    thumb = ((9.6, 21.5), (5.6, 17.2), 2.1)
    palm = (9.6, 16.6, 26.0, 28.8, 4.2)

    def parts(grow):
        polys = [capsule(a, b, r + grow) for a, b, r in fingers]
        polys.append(capsule(thumb[0], thumb[1], thumb[2] + grow))
        px0, py0, px1, py1, pr = palm
        polys.append(rounded_rect(px0 - grow, py0 - grow, px1 + grow,
                                  py1 + grow, pr + grow))
        return polys

    c.fill(parts(o), BLACK)
    c.fill(parts(0.0), WHITE)
    # Creases between the folded fingers, so they read as fingers.
    for x, ytop in ((13.5, 12.8), (17.5, 13.6), (22.5, 15.0)):
        c.fill([capsule((x, ytop), (x, ytop + 4.0), 0.5)], BLACK)
    return c


HAND_HOTSPOT = (11, 1)


def draw_drag():
    """32x32 drag pointer: the list row being carried, with arrows up and
    down. A pointer made from an icon takes the centre of the image as its
    hotspot, so the drawing is centred on the row rather than on an arrow tip
    in a corner."""
    c = Canvas(32, 32)
    up = [(16.0, 1.0), (23.0, 8.0), (19.0, 8.0), (19.0, 12.0), (13.0, 12.0),
          (13.0, 8.0), (9.0, 8.0)]
    down = [(x, 32.0 - y) for x, y in up]
    for arrow in (up, down):
        c.fill([arrow], BLACK)
        c.fill([_shrink(arrow, 1.0)], WHITE)
    # The row: a card with a title and a field line; drawn after the arrows
    # so its border closes over the ends of their stems.
    c.fill([[(3, 11), (29, 11), (29, 21), (3, 21)]], BLACK)
    c.fill([[(4, 12), (28, 12), (28, 20), (4, 20)]], hex_colour("#e8f0fc"))
    c.fill([[(6, 14), (19, 14), (19, 16), (6, 16)]], HEADER)
    c.fill([[(6, 17), (25, 17), (25, 18), (6, 18)]], FIELD)
    return c


def _shrink(poly, d):
    """Moves every vertex inwards along its bisector (small d, convex-ish)."""
    if _signed_area(poly) < 0:
        poly = list(reversed(poly))
    n = len(poly)
    out = []
    for i in range(n):
        px, py = poly[i - 1]
        cx, cy = poly[i]
        nx_, ny_ = poly[(i + 1) % n]
        e1 = (cx - px, cy - py)
        e2 = (nx_ - cx, ny_ - cy)
        l1 = math.hypot(*e1)
        l2 = math.hypot(*e2)
        # inward normals for a positively oriented (y down: clockwise on
        # screen) outline
        n1 = (-e1[1] / l1, e1[0] / l1)
        n2 = (-e2[1] / l2, e2[0] / l2)
        bx, by = n1[0] + n2[0], n1[1] + n2[1]
        bl = math.hypot(bx, by)
        if bl < 1e-9:
            out.append((cx, cy))
            continue
        bx, by = bx / bl, by / bl
        cos_half = bx * n1[0] + by * n1[1]
        k = d / max(cos_half, 0.35)
        out.append((cx + bx * k, cy + by * k))
    return out


class SvgCanvas:
    """Records the same fills as vector paths. Every outline of one fill goes
    into one path, turned the same way round, so SVG's non-zero rule merges
    overlaps exactly as the rasteriser does."""

    def __init__(self, width, height):
        self.w = width
        self.h = height
        self.paths = []

    def fill(self, polygons, colour):
        parts = []
        for poly in polygons:
            if len(poly) < 3:
                continue
            if _signed_area(poly) < 0:
                poly = list(reversed(poly))
            points = " ".join("%s %s" % (_num(x), _num(y)) for x, y in poly)
            parts.append("M" + points + "Z")
        if not parts:
            return
        r, g, b, a = colour
        attrs = 'fill="#%02x%02x%02x"' % (_byte(r), _byte(g), _byte(b))
        if a < 1.0:
            attrs += ' fill-opacity="%s"' % _num(a)
        self.paths.append('<path %s d="%s"/>' % (attrs, "".join(parts)))

    def svg_bytes(self):
        head = ('<svg xmlns="http://www.w3.org/2000/svg" width="%d" height="%d" '
                'viewBox="0 0 %d %d">' % (self.w, self.h, self.w, self.h))
        body = "\n".join(self.paths)
        return ('<?xml version="1.0" encoding="UTF-8"?>\n' + head + "\n" +
                body + "\n</svg>\n").encode("utf-8")


def _num(v):
    text = "%.2f" % v
    text = text.rstrip("0").rstrip(".")
    return "0" if text == "-0" else text


# ---------------------------------------------------------------------------
# File formats
# ---------------------------------------------------------------------------

def png_bytes(rows):
    height = len(rows)
    width = len(rows[0])
    raw = bytearray()
    for row in rows:
        raw.append(0)  # no filter; zlib does well enough on flat colours
        for px in row:
            raw.extend(px)

    def chunk(kind, data):
        body = kind + data
        return (struct.pack(">I", len(data)) + body +
                struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF))

    ihdr = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", ihdr) +
            chunk(b"IDAT", zlib.compress(bytes(raw), 9)) + chunk(b"IEND", b""))


def dib_bytes(rows):
    """An icon/cursor image: BITMAPINFOHEADER with doubled height, 32-bit
    BGRA colour rows bottom-up, then the 1-bit AND mask (set = transparent),
    rows padded to 32 bits. Old readers that ignore alpha use the mask."""
    height = len(rows)
    width = len(rows[0])
    mask_stride = ((width + 31) // 32) * 4
    xor = bytearray()
    mask = bytearray()
    for row in reversed(rows):
        for r, g, b, a in row:
            xor.extend((b, g, r, a))
        bits = bytearray(mask_stride)
        for x, (_, _, _, a) in enumerate(row):
            if a < 128:
                bits[x // 8] |= 0x80 >> (x % 8)
        mask.extend(bits)
    header = struct.pack("<IiiHHIIiiII", 40, width, height * 2, 1, 32, 0,
                         len(xor) + len(mask), 0, 0, 0, 0)
    return header + bytes(xor) + bytes(mask)


def icon_file(images, cursor_hotspot=None):
    """images: list of (size, payload bytes). A cursor (type 2) keeps its
    hotspot in the directory entry where an icon keeps planes and bit count."""
    kind = 2 if cursor_hotspot is not None else 1
    out = bytearray(struct.pack("<HHH", 0, kind, len(images)))
    offset = 6 + 16 * len(images)
    for size, payload in images:
        dim = 0 if size >= 256 else size
        if cursor_hotspot is not None:
            f1, f2 = cursor_hotspot
        else:
            f1, f2 = 1, 32
        out += struct.pack("<BBBBHHII", dim, dim, 0, 0, f1, f2, len(payload),
                           offset)
        offset += len(payload)
    for _, payload in images:
        out += payload
    return bytes(out)


def main():
    outdir = sys.argv[1] if len(sys.argv) > 1 else os.path.dirname(
        os.path.abspath(__file__))
    os.makedirs(outdir, exist_ok=True)

    theme_sizes = (16, 22, 24, 32, 48, 64, 128, 256)
    icons = {size: draw_icon(size).rgba_rows() for size in theme_sizes}
    hand = draw_hand().rgba_rows()
    drag = draw_drag().rgba_rows()

    files = {"quillore.png": png_bytes(icons[256])}
    for size in theme_sizes[:-1]:
        files["quillore-%d.png" % size] = png_bytes(icons[size])
    files.update({
        "quillore.svg": draw_icon(256, SvgCanvas(256, 256)).svg_bytes(),
        "quillore.ico": icon_file([(16, dib_bytes(icons[16])),
                                   (32, dib_bytes(icons[32])),
                                   (48, dib_bytes(icons[48])),
                                   (256, png_bytes(icons[256]))]),
        "HAND-M.CUR": icon_file([(32, dib_bytes(hand))],
                                cursor_hotspot=HAND_HOTSPOT),
        "drag.ico": icon_file([(32, dib_bytes(drag))]),
    })
    for name, data in files.items():
        with open(os.path.join(outdir, name), "wb") as fh:
            fh.write(data)
        print("wrote %s (%d bytes)" % (name, len(data)))


if __name__ == "__main__":
    main()
