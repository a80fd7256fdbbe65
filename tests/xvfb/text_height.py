"""Prints the height in pixels of the text drawn in one colour in a screenshot: the rows
between the first and the last that hold a pixel of that colour (anti-aliased edges, which
blend into the background, and grey text, are left out by the small tolerance).
Usage: text_height.py PNG R G B [TOLERANCE]"""
import os
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e"))
from screen import parse_ppm  # noqa: E402


def read_ppm(png):
    return parse_ppm(subprocess.run(["convert", png, "-depth", "8", "ppm:-"], check=True, capture_output=True).stdout)


def main():
    png, colour = sys.argv[1], tuple(int(v) for v in sys.argv[2:5])
    tol = int(sys.argv[5]) if len(sys.argv) > 5 else 12
    w, h, data = read_ppm(png)
    rows = []
    for y in range(h):
        line = data[3 * w * y:3 * w * (y + 1)]
        for x in range(w):
            if all(abs(line[3 * x + c] - colour[c]) <= tol for c in range(3)):
                rows.append(y)
                break
    print(rows[-1] - rows[0] + 1 if rows else 0)


main()
