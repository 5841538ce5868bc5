#!/usr/bin/env python3
"""Draws the About box picture: requests arriving at three channels, one of them refused.

Writes About.bmp: 100 x 81 pixels, 24 bits per pixel, uncompressed, 96 dots per inch.
Run it from this folder: python3 MakeAboutPicture.py
"""
import math
import struct

WIDTH, HEIGHT = 100, 81
SCALE = 4  # supersampling for smooth edges

W, H = WIDTH * SCALE, HEIGHT * SCALE
canvas = [[(0, 0, 0)] * W for _ in range(H)]


def fill(inside, colour):
    for y in range(H):
        row = canvas[y]
        for x in range(W):
            if inside(x / SCALE, y / SCALE):
                row[x] = colour


def background():
    for y in range(H):
        t = y / (H - 1)
        colour = (int(236 - 30 * t), int(243 - 22 * t), int(252 - 8 * t))
        canvas[y] = [colour] * W


def circle(cx, cy, r, colour):
    fill(lambda x, y: (x - cx) ** 2 + (y - cy) ** 2 <= r * r, colour)


def ring(cx, cy, r, width, colour):
    fill(lambda x, y: (r - width) ** 2 <= (x - cx) ** 2 + (y - cy) ** 2 <= r * r, colour)


def rounded_box(left, top, right, bottom, radius, colour):
    def inside(x, y):
        if not (left <= x <= right and top <= y <= bottom):
            return False
        dx = max(left + radius - x, 0, x - (right - radius))
        dy = max(top + radius - y, 0, y - (bottom - radius))
        return dx * dx + dy * dy <= radius * radius
    fill(inside, colour)


def segment(x0, y0, x1, y1, width, colour):
    length2 = (x1 - x0) ** 2 + (y1 - y0) ** 2

    def inside(x, y):
        t = max(0.0, min(1.0, ((x - x0) * (x1 - x0) + (y - y0) * (y1 - y0)) / length2))
        px, py = x0 + t * (x1 - x0), y0 + t * (y1 - y0)
        return (x - px) ** 2 + (y - py) ** 2 <= (width / 2) ** 2
    fill(inside, colour)


def arrow_head(x, y, angle, size, colour):
    a1, a2 = angle + math.radians(150), angle - math.radians(150)
    p = [(x, y), (x + size * math.cos(a1), y + size * math.sin(a1)),
         (x + size * math.cos(a2), y + size * math.sin(a2))]

    def inside(px, py):
        def side(a, b):
            return (b[0] - a[0]) * (py - a[1]) - (b[1] - a[1]) * (px - a[0])
        s = [side(p[0], p[1]), side(p[1], p[2]), side(p[2], p[0])]
        return all(v >= 0 for v in s) or all(v <= 0 for v in s)
    fill(inside, colour)


NAVY = (20, 40, 120)
LINE = (70, 90, 130)
BUSY = (80, 170, 90)
FREE = (250, 250, 250)
REQUEST = (230, 150, 30)
REFUSED = (200, 40, 40)

background()
# The stream of arriving requests, waiting one behind the other.
for i, x in enumerate((7, 17, 27)):
    circle(x, 36, 4, REQUEST)
    ring(x, 36, 4, 0.8, NAVY)
segment(32, 36, 42, 36, 1.4, LINE)
arrow_head(44, 36, 0.0, 4, LINE)
# The dispatcher that hands a request to the lowest free channel.
circle(50, 36, 5, (250, 230, 120))
ring(50, 36, 5, 1.0, NAVY)
# Three channels: the upper two busy, the lowest free.
channels = [(14, True), (36, True), (58, False)]
for top, busy in channels:
    segment(55, 36, 70, top + 6, 1.2, LINE)
    rounded_box(70, top, 94, top + 12, 3, NAVY)
    rounded_box(71.2, top + 1.2, 92.8, top + 10.8, 2, BUSY if busy else FREE)
    if busy:
        circle(82, top + 6, 3, REQUEST)
# A refused request leaves downwards with a cross on it.
segment(50, 41, 38, 66, 1.2, REFUSED)
arrow_head(37, 68, math.atan2(66 - 41, 38 - 50), 4, REFUSED)
circle(28, 72, 4.5, REFUSED)
segment(25.5, 69.5, 30.5, 74.5, 1.3, FREE)
segment(30.5, 69.5, 25.5, 74.5, 1.3, FREE)

# Down-sample and write the bitmap, bottom row first, rows padded to four bytes.
pixels = []
for y in range(HEIGHT):
    row = []
    for x in range(WIDTH):
        r = g = b = 0
        for sy in range(SCALE):
            for sx in range(SCALE):
                cr, cg, cb = canvas[y * SCALE + sy][x * SCALE + sx]
                r, g, b = r + cr, g + cg, b + cb
        n = SCALE * SCALE
        row.append((r // n, g // n, b // n))
    pixels.append(row)

row_bytes = (WIDTH * 3 + 3) // 4 * 4
image = bytearray()
for row in reversed(pixels):
    line = bytearray()
    for r, g, b in row:
        line += bytes((b, g, r))
    line += bytes(row_bytes - len(line))
    image += line

PIXELS_PER_METRE = 3780  # 96 dots per inch
header = struct.pack('<2sIHHI', b'BM', 14 + 40 + len(image), 0, 0, 14 + 40)
info = struct.pack('<IiiHHIIiiII', 40, WIDTH, HEIGHT, 1, 24, 0, len(image),
                   PIXELS_PER_METRE, PIXELS_PER_METRE, 0, 0)
with open('About.bmp', 'wb') as out:
    out.write(header + info + image)
