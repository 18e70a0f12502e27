#!/usr/bin/env python3
"""Writes the animated pictures that the publishing forms carry.

  resources/pictures/AutoPublish.gif   45 x 30, two arrows turning round: automatic publishing is on
  resources/pictures/UploadSplash.gif  436 x 144, parts travelling from the shop to the platform

The GIFs are committed; the build only compiles them in. Plain Python, no imaging library: shapes are drawn as
distance fields (which gives smooth edges), colours are gathered into one palette and the frames are LZW-coded.
Run from anywhere: python3 tools/make-animated-pictures.py
"""

import math
import os
import struct

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
OUT = os.path.join(ROOT, "resources", "pictures")

WHITE = (255, 255, 255)
BLUE = (30, 110, 210)
LIGHT_BLUE = (150, 195, 240)
PALE_BLUE = (228, 238, 250)
ORANGE = (245, 150, 40)
GREY = (120, 130, 145)
LIGHT_GREY = (215, 220, 228)


# ---------------------------------------------------------------------------------------------------------------
# Shapes: each returns the signed distance of a point to its outline (negative inside).

def circle(cx, cy, r):
    return lambda x, y: math.hypot(x - cx, y - cy) - r


def box(x0, y0, x1, y1, radius=0.0):
    cx, cy = (x0 + x1) / 2, (y0 + y1) / 2
    hx, hy = (x1 - x0) / 2 - radius, (y1 - y0) / 2 - radius

    def d(x, y):
        qx, qy = abs(x - cx) - hx, abs(y - cy) - hy
        return math.hypot(max(qx, 0), max(qy, 0)) + min(max(qx, qy), 0) - radius
    return d


def ring_arc(cx, cy, r, width, start, sweep):
    """Part of a ring from angle start over sweep (radians, counter-clockwise, y pointing down)."""
    def d(x, y):
        a = math.atan2(-(y - cy), x - cx)
        rel = (a - start) % (2 * math.pi)
        if rel <= sweep:
            return abs(math.hypot(x - cx, y - cy) - r) - width / 2
        ends = [(cx + r * math.cos(t), cy - r * math.sin(t)) for t in (start, start + sweep)]
        return min(math.hypot(x - ex, y - ey) for ex, ey in ends) - width / 2
    return d


def triangle(p0, p1, p2):
    pts = [p0, p1, p2]
    orient = (p1[0] - p0[0]) * (p2[1] - p0[1]) - (p1[1] - p0[1]) * (p2[0] - p0[0])

    def d(x, y):
        best = float("inf")
        inside = True
        for i in range(3):
            ax, ay = pts[i]
            bx, by = pts[(i + 1) % 3]
            ex, ey = bx - ax, by - ay
            t = max(0.0, min(1.0, ((x - ax) * ex + (y - ay) * ey) / (ex * ex + ey * ey)))
            best = min(best, math.hypot(x - ax - t * ex, y - ay - t * ey))
            if (ex * (y - ay) - ey * (x - ax)) * orient < 0:
                inside = False
        return -best if inside else best
    return d


def union(*shapes):
    return lambda x, y: min(s(x, y) for s in shapes)


def bounds_of(layer, width, height):
    return layer[2] if len(layer) > 2 else (0, 0, width, height)


def render(width, height, layers, background):
    """layers: (shape, colour[, (x0, y0, x1, y1) area to draw in]) painted in order over the background.
    background None leaves untouched pixels transparent. Returns rows of (r, g, b) or None."""
    pixels = [[None if background is None else background for _ in range(width)] for _ in range(height)]
    alpha = [[0.0 if background is None else 1.0 for _ in range(width)] for _ in range(height)]
    for layer in layers:
        shape, colour = layer[0], layer[1]
        x0, y0, x1, y1 = bounds_of(layer, width, height)
        for y in range(max(0, int(y0)), min(height, int(math.ceil(y1)))):
            for x in range(max(0, int(x0)), min(width, int(math.ceil(x1)))):
                cover = max(0.0, min(1.0, 0.5 - shape(x + 0.5, y + 0.5)))
                if cover <= 0:
                    continue
                below = pixels[y][x] if pixels[y][x] is not None else WHITE
                pixels[y][x] = tuple(round(c * cover + b * (1 - cover)) for c, b in zip(colour, below))
                alpha[y][x] = cover + alpha[y][x] * (1 - cover)
    # Edges over a transparent background are blended toward white; faint edge pixels stay transparent.
    return [[pixels[y][x] if alpha[y][x] >= 0.25 else None for x in range(width)] for y in range(height)]


# ---------------------------------------------------------------------------------------------------------------
# GIF writer

def lzw(indices, min_code_size):
    clear, end = 1 << min_code_size, (1 << min_code_size) + 1
    out, bits, nbits = bytearray(), 0, 0
    size = min_code_size + 1

    def emit(code):
        nonlocal bits, nbits
        bits |= code << nbits
        nbits += size
        while nbits >= 8:
            out.append(bits & 0xFF)
            bits >>= 8
            nbits -= 8

    # Strings are kept as (code of the string without its last index, last index).
    table = {}
    next_code = end + 1
    emit(clear)
    prefix = None
    for index in indices:
        if prefix is None:
            prefix = index
            continue
        if (prefix, index) in table:
            prefix = table[(prefix, index)]
            continue
        emit(prefix)
        if next_code < 4096:
            table[(prefix, index)] = next_code
            if next_code == 1 << size and size < 12:
                size += 1
            next_code += 1
        else:
            emit(clear)
            table = {}
            next_code = end + 1
            size = min_code_size + 1
        prefix = index
    if prefix is not None:
        emit(prefix)
    emit(end)
    if nbits:
        out.append(bits & 0xFF)
    return bytes(out)


def sub_blocks(data):
    return b"".join(bytes([len(data[i:i + 255])]) + data[i:i + 255] for i in range(0, len(data), 255)) + b"\0"


def palette_of(frames, transparent):
    """One palette for all frames, channels rounded in steps that keep it within 256 entries."""
    for step in (1, 2, 4, 8, 16, 32):
        def key(c):
            return tuple(min(255, round(v / step) * step) for v in c)
        colours = sorted({key(c) for frame in frames for row in frame for c in row if c is not None})
        if len(colours) + (1 if transparent else 0) <= 256:
            return colours, key
    raise ValueError("too many colours")


def write_gif(path, frames, delays_cs):
    width, height = len(frames[0][0]), len(frames[0])
    transparent = any(c is None for frame in frames for row in frame for c in row)
    colours, key = palette_of(frames, transparent)
    entries = colours + ([(255, 255, 255)] if transparent else [])
    depth = max(1, (len(entries) - 1).bit_length())
    entries += [(0, 0, 0)] * ((1 << depth) - len(entries))
    lookup = {c: i for i, c in enumerate(colours)}
    clear_index = len(colours)

    data = bytearray(b"GIF89a")
    data += struct.pack("<HHBBB", width, height, 0x80 | ((depth - 1) << 4) | (depth - 1), 0, 0)
    data += b"".join(bytes(c) for c in entries)
    data += b"\x21\xff\x0bNETSCAPE2.0\x03\x01\x00\x00\x00"  # repeat for ever
    for frame, delay in zip(frames, delays_cs):
        # Disposal 2 (back to background) so transparent pixels never show the previous frame.
        flags = (2 << 2) | (1 if transparent else 0)
        data += struct.pack("<BBBBHBB", 0x21, 0xF9, 4, flags, delay, clear_index if transparent else 0, 0)
        data += struct.pack("<BHHHHB", 0x2C, 0, 0, width, height, 0)
        indices = [clear_index if c is None else lookup[key(c)] for row in frame for c in row]
        min_code_size = max(2, depth)
        data += bytes([min_code_size]) + sub_blocks(lzw(indices, min_code_size))
    data += b"\x3b"
    with open(path, "wb") as f:
        f.write(data)
    print("%s: %dx%d, %d frames, %d bytes" % (os.path.relpath(path, ROOT), width, height, len(frames), len(data)))


# ---------------------------------------------------------------------------------------------------------------
# The pictures

def sync_arrows(cx, cy, r, width, turn):
    """Two arrows chasing each other round a circle, turned by the angle turn (clockwise)."""
    shapes = []
    for half in (0, math.pi):
        start = half - turn + 0.35
        sweep = math.pi - 0.95
        shapes.append(ring_arc(cx, cy, r, width, start, sweep))
        # The head sits at the arc's clockwise end and points along the clockwise direction.
        a = start
        px, py = cx + r * math.cos(a), cy - r * math.sin(a)
        tx, ty = math.sin(a), math.cos(a)  # clockwise tangent (y down)
        nx, ny = math.cos(a), -math.sin(a)  # outward normal
        head = width * 1.6
        shapes.append(triangle((px + nx * head, py + ny * head), (px - nx * head, py - ny * head),
                               (px + tx * head * 1.3, py + ty * head * 1.3)))
    return union(*shapes)


def auto_publish_frames():
    frames = []
    for i in range(12):
        turn = i * math.pi / 12  # the picture repeats itself after half a turn
        frames.append(render(45, 30, [(sync_arrows(22.5, 15, 9.0, 3.2, turn), BLUE)], None))
    return frames


def upload_frames():
    width, height, count = 436, 144, 16
    # The shop on the left: a parts box; the platform on the right: a cloud.
    scene = [
        (box(0, 0, width, height), WHITE),
        (box(28, 44, 108, 110, 6), LIGHT_BLUE, (26, 42, 110, 112)),
        (box(34, 50, 102, 104, 4), PALE_BLUE, (32, 48, 104, 106)),
        (box(28, 44, 108, 60, 6), BLUE, (26, 42, 110, 62)),
        (box(58, 44, 78, 74, 2), ORANGE, (56, 42, 80, 76)),
        (union(circle(350, 80, 22), circle(378, 66, 30), circle(408, 82, 20), box(350, 82, 408, 102)),
         LIGHT_BLUE, (320, 30, 432, 108)),
        (union(circle(350, 80, 17), circle(378, 66, 25), circle(408, 82, 15), box(350, 84, 408, 97)),
         PALE_BLUE, (326, 36, 426, 102)),
        (union(box(373, 70, 383, 92, 1), triangle((364, 72), (392, 72), (378, 56))), BLUE, (360, 52, 396, 94)),
        (box(28, 126, 408, 134, 4), LIGHT_GREY, (26, 124, 410, 136)),
    ]
    frames = []
    for i in range(count):
        layers = list(scene)
        layers.append((union(*[circle(128 + 184 * j / 23, 77, 1.4) for j in range(24)]), LIGHT_GREY,
                       (124, 74, 316, 80)))
        # Small parcels travel along the track, one step of an even spacing per frame.
        for k in range(4):
            x = 128 + ((i / count + k / 4) % 1.0) * 184
            fade = min(1.0, (x - 128) / 24, (312 - x) / 24)
            colour = tuple(round(c * fade + 255 * (1 - fade)) for c in ORANGE)
            layers.append((box(x - 9, 68, x + 9, 86, 3), colour, (x - 11, 66, x + 11, 88)))
        # A highlight runs along the bar at the bottom.
        x = 28 + (i / count) * 380
        layers.append((box(max(28, x - 40), 126, min(408, x + 40), 134, 4), BLUE, (x - 42, 124, x + 42, 136)))
        frames.append(render(width, height, layers, WHITE))
    return frames


if __name__ == "__main__":
    os.makedirs(OUT, exist_ok=True)
    write_gif(os.path.join(OUT, "AutoPublish.gif"), auto_publish_frames(), [8] * 12)
    write_gif(os.path.join(OUT, "UploadSplash.gif"), upload_frames(), [8] * 16)
