#!/usr/bin/python3
"""Draws Vigilor's 32x32 window icon (a radar scope with a sweep and two contacts)
and writes it as a single-image ICO: 6-byte header, one 16-byte directory entry, a
40-byte BITMAPINFOHEADER (height 64), 32-bpp BGRA rows bottom-up, then the 1-bpp AND
mask. With --png it draws the same picture at another size (the desktop's icon theme
sizes) as an RGBA PNG, each pixel averaged over 4x4 samples of the 32-unit drawing.
Usage: make_icon.py OUTPUT.ico | make_icon.py --png SIZE OUTPUT.png"""
import math
import struct
import sys
import zlib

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


def sampled(x, y, size):
    """RGBA of pixel (x, y) of a size-by-size picture: the 32-unit drawing averaged over
    4x4 points of the pixel (alpha-weighted), or pixel() itself at 32."""
    if size == SIZE:
        return pixel(x, y)
    n = 4
    scale = SIZE / size
    acc = [0.0, 0.0, 0.0, 0.0]
    for i in range(n):
        for j in range(n):
            r, g, b, a = pixel((x + (i + 0.5) / n) * scale - 0.5, (y + (j + 0.5) / n) * scale - 0.5)
            acc = [acc[0] + r * a, acc[1] + g * a, acc[2] + b * a, acc[3] + a]
    if acc[3] == 0:
        return (0, 0, 0, 0)
    return (*(round(c / acc[3]) for c in acc[:3]), round(acc[3] / (n * n)))


def png_bytes(size):
    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))
    raw = bytearray()
    for y in range(size):
        raw.append(0)                             # filter: none
        for x in range(size):
            raw += bytes(sampled(x, y, size))
    header = struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(bytes(raw), 9))
            + chunk(b"IEND", b""))


if __name__ == "__main__":
    if sys.argv[1] == "--png":
        data = png_bytes(int(sys.argv[2]))
        target = sys.argv[3]
    else:
        data = ico_bytes()
        assert len(data) == 4286, len(data)
        target = sys.argv[1]
    with open(target, "wb") as out:
        out.write(data)
