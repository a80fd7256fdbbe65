#!/usr/bin/python3
"""Draws Vigilor's 32x32 window icon (a radar scope with a sweep and two contacts)
and writes it as a single-image ICO: 6-byte header, one 16-byte directory entry, a
40-byte BITMAPINFOHEADER (height 64), 32-bpp BGRA rows bottom-up, then the 1-bpp AND
mask. Usage: make_icon.py OUTPUT.ico"""
import math
import struct
import sys

SIZE = 32


def pixel(x, y):
    """RGBA of pixel (x, y), y counted from the top."""
    cx = cy = (SIZE - 1) / 2.0
    dx, dy = x - cx, y - cy
    r = math.hypot(dx, dy)
    if r > 15.5:
        return (0, 0, 0, 0)
    if r > 14.3:
        return (150, 235, 160, 255)             # bezel
    colour = [10, 34, 22]
    # the sweep: a wedge fading behind the beam, beam pointing up-right
    beam = math.radians(-50)
    behind = (beam - math.atan2(dy, dx)) % (2 * math.pi)
    if behind < math.radians(70):
        glow = 1.0 - behind / math.radians(70)
        colour = [int(c + (g - c) * glow * 0.8) for c, g in zip(colour, (40, 200, 90))]
    for ring in (5.0, 10.0):
        if abs(r - ring) < 0.55:
            colour = [60, 160, 90]
    if abs(dx) < 0.6 or abs(dy) < 0.6:
        colour = [45, 120, 70]
    for (px, py, rgb) in ((21, 10, (255, 80, 60)), (10, 20, (255, 210, 60))):
        if math.hypot(x - px, y - py) < 1.8:
            colour = list(rgb)
    if r < 1.3:
        colour = [220, 255, 220]
    return (*colour, 255)


def ico_bytes():
    rows = [[pixel(x, y) for x in range(SIZE)] for y in range(SIZE)]
    xor = bytearray()
    for y in reversed(range(SIZE)):               # bitmap rows run bottom-up
        for (r, g, b, a) in rows[y]:
            xor += bytes((b, g, r, a))
    mask = bytearray()
    for y in reversed(range(SIZE)):               # 1 = transparent; rows padded to 4 bytes
        bits = 0
        for x in range(SIZE):
            bits = (bits << 1) | (1 if rows[y][x][3] == 0 else 0)
        mask += struct.pack(">I", bits)
    info = struct.pack("<IiiHHIIiiII", 40, SIZE, SIZE * 2, 1, 32, 0,
                       len(xor) + len(mask), 0, 0, 0, 0)
    image = info + xor + mask
    header = struct.pack("<HHH", 0, 1, 1)
    entry = struct.pack("<BBBBHHII", SIZE, SIZE, 0, 0, 1, 32, len(image), 6 + 16)
    return header + entry + image


if __name__ == "__main__":
    data = ico_bytes()
    assert len(data) == 4286, len(data)
    with open(sys.argv[1], "wb") as out:
        out.write(data)
