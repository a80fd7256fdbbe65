"""Reading the Vigilor window from screenshots: captures, colour tests, and the places of
the toolbar buttons, popups, table header and rows, found by their colours."""
import subprocess

NAVY = (0, 0, 55)
HEADER_GREY = (160, 160, 160)
SEPARATOR = (55, 55, 91)
GREEN = (0, 255, 0)
ORANGE = (255, 165, 0)
RED = (255, 0, 0)
LIGHT_GREEN = (144, 238, 144)
LIGHT_BLUE = (173, 216, 230)
ARRIVAL = (64, 224, 208)         # the arrived mark and the toolbar's arrivals count
VIOLET = (200, 150, 255)         # the year's cyno losses beside a name
FACTION_CALDARI = (110, 170, 235)
# The stand-in's militia pilots (one each, or the first of two) and their factions' colours.
MILITIAS = {"Kaelen Drask": FACTION_CALDARI, "Miriam Vostok": (95, 205, 150), "Tarquin Hale-Wren": (235, 200, 95),
            "Vex": (215, 120, 80), "Elowen Pike": (240, 110, 140), "Lio Tanaka": (190, 215, 70)}


def parse_ppm(raw):
    """Width, height and RGB bytes of a binary PPM (P6, 8 bits a channel)."""
    # P6 header: magic, width, height, maxval, each followed by white space.
    fields, pos = [], 0
    while len(fields) < 4:
        while raw[pos:pos + 1].isspace():
            pos += 1
        start = pos
        while not raw[pos:pos + 1].isspace():
            pos += 1
        fields.append(raw[start:pos])
    return int(fields[1]), int(fields[2]), raw[pos + 1:]


def near(p, c, tol=10):
    return abs(p[0] - c[0]) <= tol and abs(p[1] - c[1]) <= tol and abs(p[2] - c[2]) <= tol


class Shot:
    """One capture of the window's area of the root window (as the compositor shows it)."""

    def __init__(self, geometry, png=None):
        x, y, w, h = geometry
        crop = f"{w}x{h}+{x}+{y}"
        raw = subprocess.run(["import", "-window", "root", "-crop", crop, "-depth", "8", "ppm:-"],
                             check=True, capture_output=True).stdout
        if png:
            subprocess.run(["convert", "ppm:-", png], input=raw, check=True)
        self.w, self.h, self.data = parse_ppm(raw)

    def px(self, x, y):
        i = 3 * (y * self.w + x)
        return (self.data[i], self.data[i + 1], self.data[i + 2])

    def any_in(self, x0, y0, x1, y1, colour, tol=10):
        for y in range(max(y0, 0), min(y1, self.h)):
            for x in range(max(x0, 0), min(x1, self.w)):
                if near(self.px(x, y), colour, tol):
                    return True
        return False


def runs(flags, gap=0, min_len=1):
    """[start, end) runs of true flags, joining runs split by at most `gap` false ones."""
    out = []
    for i, f in enumerate(flags):
        if not f:
            continue
        if out and i - out[-1][1] <= gap:
            out[-1][1] = i + 1
        else:
            out.append([i, i + 1])
    return [(a, b) for a, b in out if b - a >= min_len]


def toolbar_buttons(shot):
    """The framed toolbar controls, left to right, as (x0, x1, y_mid): About, Cols, Config,
    On-Top (framed while selected), Clear. Their frames are blue-grey above the text."""
    flags = [(lambda p: p[2] - p[0] > 40 and p[2] > 100)(shot.px(x, 1)) for x in range(shot.w)]
    return [(a, b, 10) for a, b in runs(flags, gap=1, min_len=15)]


def popup_rect(shot):
    """The bounding box of the navy popup or menu (x0, y0, x1, y1), or None."""
    xs, ys = [], []
    for y in range(0, shot.h, 2):
        for x in range(0, shot.w, 2):
            if near(shot.px(x, y), NAVY, 3):
                xs.append(x)
                ys.append(y)
    if not xs:
        return None
    return (min(xs), min(ys), max(xs) + 2, max(ys) + 2)


def separators(shot, rect):
    """y of the one- or two-pixel separator lines running across a popup."""
    x0, y0, x1, y1 = rect
    xs = range(x0 + 10, x1 - 10)

    def uniform(y):  # the separator stroke over navy: (55, 55, 91)
        first = shot.px(xs[0], y)
        if not near(first, SEPARATOR, 14):
            return None
        same = sum(1 for x in xs if near(shot.px(x, y), first, 4))
        return first if same >= 0.95 * len(xs) else None

    rows = [uniform(y) is not None for y in range(y0, y1)]
    return [y0 + a for a, b in runs(rows) if b - a <= 2 and y0 + 4 < y0 + a < y1 - 4]


def spread(top, bottom, count, index):
    """Centre of item `index` of `count` equal slots between two y values."""
    return int(top + (bottom - top) * (index + 0.5) / count)


def header(shot, top, bottom):
    """The clickable header texts (drawn in header grey, unlike the white plain labels)
    between two y values, as (x0, x1, y_mid)."""
    hit_rows = [y for y in range(top, bottom)
                if any(near(shot.px(x, y), HEADER_GREY, 6) for x in range(0, shot.w, 1))]
    if not hit_rows:
        return []
    y0 = y1 = hit_rows[0]
    while y1 in hit_rows:  # the first line of text only
        y1 += 1
    y0, y1 = y0 - 3, y1 + 3
    column = [max(max(shot.px(x, y)) for y in range(y0, y1)) for x in range(shot.w)]
    words = runs([c > 100 for c in column], gap=7)
    return [(a, b, (y0 + y1) // 2) for a, b in words if max(column[a:b]) <= 175]


def row_bands(shot, top, x_end=24):
    """y ranges of the table's rows, found by their sync marks (green ✔ or orange ✖)."""
    flags = []
    for y in range(top, shot.h):
        flags.append(any(near(shot.px(x, y), GREEN, 30) or near(shot.px(x, y), ORANGE, 30)
                         for x in range(0, x_end)))
    return [(top + a, top + b) for a, b in runs(flags, gap=2, min_len=4)]


def glyphs(shot, band, x0, x1):
    """Bright glyph groups within a row band between x0 and x1, as (x0, x1)."""
    y0, y1 = band[0] - 2, band[1] + 2
    flags = [any(max(shot.px(x, y)) > 120 for y in range(y0, y1)) for x in range(x0, x1)]
    return [(x0 + a, x0 + b) for a, b in runs(flags, gap=2)]
