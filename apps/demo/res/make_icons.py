#!/usr/bin/env python3
"""Draws the demo host's icon strips as 24-bit BMP files.

plant_images.bmp (0x5AA0): 97 images of 20 x 20 -- closed/open pairs for the kinds of the sample
plant, a few spare shapes, and the three overlays at 94, 95 and 96.
states_classic.bmp (0x5AA1) and states.bmp (0x5AA2): 5 state images of 16 x 16 (0 is never shown).
Cyan (0, 255, 255) is the transparent colour. Run it again after changing a drawing.
"""
import os
import struct

CYAN = (0, 255, 255)


class Strip:
    def __init__(self, cx, cy, count):
        self.cx, self.cy, self.count = cx, cy, count
        self.px = [[CYAN] * (cx * count) for _ in range(cy)]

    def put(self, i, x, y, c):
        if 0 <= x < self.cx and 0 <= y < self.cy:
            self.px[y][i * self.cx + x] = c

    def rect(self, i, x0, y0, x1, y1, c, fill=True):
        for y in range(y0, y1):
            for x in range(x0, x1):
                if fill or x in (x0, x1 - 1) or y in (y0, y1 - 1):
                    self.put(i, x, y, c)

    def disc(self, i, cx, cy, r, c):
        for y in range(self.cy):
            for x in range(self.cx):
                if (x - cx) ** 2 + (y - cy) ** 2 <= r * r:
                    self.put(i, x, y, c)

    def tri(self, i, x0, y0, size, c):
        for row in range(size):
            half = row // 2
            for x in range(x0 + size // 2 - half, x0 + size // 2 + half + 1):
                self.put(i, x, y0 + row, c)

    def save(self, path):
        width = self.cx * self.count
        stride = (width * 3 + 3) & ~3
        data = bytearray()
        for row in reversed(self.px):
            line = bytearray()
            for (r, g, b) in row:
                line += bytes((b, g, r))
            line += b"\0" * (stride - len(line))
            data += line
        header = struct.pack("<2sIHHI", b"BM", 54 + len(data), 0, 0, 54)
        info = struct.pack("<IiiHHIIiiII", 40, width, self.cy, 1, 24, 0, len(data), 2835, 2835, 0, 0)
        with open(path, "wb") as f:
            f.write(header + info + data)


def folder(s, i, c, opened):
    s.rect(i, 2, 5, 9, 7, c)
    s.rect(i, 2, 7, 18, 17, c)
    if opened:
        s.rect(i, 4, 9, 19, 17, tuple(min(255, v + 60) for v in c))


def images():
    s = Strip(20, 20, 97)
    dark = (40, 40, 40)
    # 0/1 plant: a factory with a chimney.
    for i, opened in ((0, False), (1, True)):
        s.rect(i, 2, 9, 18, 18, (120, 90, 60))
        s.rect(i, 13, 2, 16, 9, (90, 90, 90))
        s.rect(i, 4, 12, 7, 15, (255, 230, 120) if opened else dark)
        s.rect(i, 9, 12, 12, 15, (255, 230, 120) if opened else dark)
    # 2/3 site, 4/5 area: folders in two colours.
    folder(s, 2, (200, 160, 40), False)
    folder(s, 3, (200, 160, 40), True)
    folder(s, 4, (60, 130, 200), False)
    folder(s, 5, (60, 130, 200), True)
    # 6 pump: a wheel; 7 valve: a bow tie; 8 motor: a box with a shaft; 9 tank.
    s.disc(6, 10, 10, 7, (30, 110, 200))
    s.disc(6, 10, 10, 3, (230, 230, 230))
    for x in range(3, 17):
        for y in range(4, 16):
            if abs(y - 10) <= abs(x - 10) * 6 // 7:
                s.put(7, x, y, (200, 60, 60))
    s.rect(8, 3, 5, 14, 15, (90, 140, 90))
    s.rect(8, 14, 9, 18, 11, dark)
    s.rect(9, 5, 3, 15, 18, (150, 150, 170))
    s.rect(9, 5, 11, 15, 18, (60, 120, 220))
    # 10 analog signal: a sine-ish curve; 11 digital signal: a square wave.
    for x in range(2, 18):
        y = 10 + int(5 * __import__("math").sin((x - 2) / 2.5))
        s.put(10, x, y, (20, 120, 40))
        s.put(10, x, y + 1, (20, 120, 40))
    for x in range(2, 18):
        y = 5 if (x // 4) % 2 else 14
        s.put(11, x, y, (120, 40, 160))
        s.put(11, x, y + 1, (120, 40, 160))
        if x % 4 == 0:
            for yy in range(5, 16):
                s.put(11, x, yy, (120, 40, 160))
    # 12..93: spare shapes in a few colours, so that every index draws something.
    palette = [(180, 80, 80), (80, 160, 80), (80, 80, 180), (160, 140, 60), (60, 150, 150)]
    for i in range(12, 94):
        s.rect(i, 4, 4, 16, 16, palette[i % len(palette)], fill=(i % 2 == 0))
    # Overlays: 94 warning triangle, 95 lock, 96 red cross -- in the lower left corner.
    s.tri(94, 0, 10, 10, (240, 200, 0))
    s.rect(94, 4, 13, 6, 17, dark)
    s.rect(95, 1, 13, 9, 20, (200, 160, 40))
    s.rect(95, 3, 10, 7, 13, dark, fill=False)
    for d in range(9):
        for w in (0, 1):
            s.put(96, d + w, 11 + d, (220, 0, 0))
            s.put(96, 8 - d + w, 11 + d, (220, 0, 0))
    return s


def states(classic):
    s = Strip(16, 16, 5)
    colours = [None, (0, 170, 0), (150, 150, 150), (220, 0, 0), (230, 190, 0)]
    for i, c in enumerate(colours):
        if c is None:
            continue
        if classic:
            s.rect(i, 3, 3, 13, 13, c)
            s.rect(i, 3, 3, 13, 13, (0, 0, 0), fill=False)
        else:
            s.disc(i, 8, 8, 5, c)
    return s


here = os.path.dirname(os.path.abspath(__file__))
images().save(os.path.join(here, "plant_images.bmp"))
states(True).save(os.path.join(here, "states_classic.bmp"))
states(False).save(os.path.join(here, "states.bmp"))
