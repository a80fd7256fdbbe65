"""The Vigilor window under a virtual X server, driven by xdotool and xclip and read from
screenshots (screen.py): start, clicks, pastes, the toolbar, the configuration popup and
"Force Save", the table's header and rows."""
import os
import subprocess
import time

import check_files
import screen


# How long a popup or menu may take to be drawn after its click, on a loaded machine.
POPUP_WAIT = 15


def sh(*args, **kw):
    return subprocess.run(list(args), check=True, capture_output=True, text=True, **kw).stdout


class App:
    """The program started in the data directory `data`, its output appended to vigilor.out
    and vigilor.err in `work`, screenshots kept as <prefix>-<name>.png in `artifacts`."""

    def __init__(self, vigilor, data, work, artifacts, prefix="e2e", env=None):
        self.data, self.work, self.artifacts, self.prefix = data, work, artifacts, prefix
        self.proc = subprocess.Popen([vigilor], cwd=data, stdout=open(os.path.join(work, "vigilor.out"), "a"),
                                     stderr=open(os.path.join(work, "vigilor.err"), "a"), env=env)
        self.wid = None
        for _ in range(150):
            out = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", r"^Vigilor v1\.1\.1$"],
                                 capture_output=True, text=True).stdout.split()
            if out:
                self.wid = out[0]
                break
            time.sleep(0.1)
        if not self.wid:
            raise SystemExit("FAIL: the window did not appear")
        time.sleep(0.5)
        geo = dict(line.split("=") for line in sh("xdotool", "getwindowgeometry", "--shell", self.wid).split())
        self.geometry = (int(geo["X"]), int(geo["Y"]), int(geo["WIDTH"]), int(geo["HEIGHT"]))

    def shot(self, name=None):
        png = os.path.join(self.artifacts, f"{self.prefix}-{name}.png") if name else None
        return screen.Shot(self.geometry, png)

    def move(self, x, y):
        sh("xdotool", "mousemove", "--window", self.wid, str(x), str(y))
        time.sleep(0.15)

    def click(self, x, y, button=1, settle=0.5):
        self.move(x, y)
        sh("xdotool", "click", str(button))
        time.sleep(settle)

    def park(self):
        """The pointer on an empty spot of the table panel, so nothing is hovered."""
        self.move(self.geometry[2] - 8, self.geometry[3] - 8)

    def paste(self, text, rows, shown=None):
        """Pastes `text` and waits until the table has `rows` rows (or `shown(bands)` holds);
        tries up to three times."""
        shown = shown or (lambda bands: len(bands) == rows)
        path = os.path.join(self.work, "clip.txt")
        with open(path, "w", encoding="utf-8") as f:
            f.write(text)
        clip = subprocess.Popen(["xclip", "-selection", "clipboard", "-quiet", "-i", path],
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        time.sleep(0.3)
        self.park()
        for attempt in range(3):
            # Ctrl held across frames, as a hand does it (see the report on quick chords).
            sh("xdotool", "keydown", "ctrl")
            time.sleep(0.1)
            sh("xdotool", "key", "v")
            time.sleep(0.1)
            sh("xdotool", "keyup", "ctrl")
            deadline = time.time() + 4
            while time.time() < deadline and not shown(self.table()[2]):
                time.sleep(0.3)
            if shown(self.table()[2]):
                break
            shot, _, bands = self.table(self.shot(f"debug-paste-{attempt}"))
            print(f"note: paste attempt {attempt + 1} did not show {rows} rows: {bands}", flush=True)
        clip.kill()
        clip.wait()

    # --- toolbar and configuration popup ---------------------------------------------
    def button(self, index):
        buttons = screen.toolbar_buttons(self.shot())
        if len(buttons) < 5:
            raise SystemExit(f"FAIL: found {len(buttons)} toolbar buttons, wanted 5")
        a, b, y = buttons[index]
        return (a + b) // 2, y

    def popup(self, separators, name=None, timeout=POPUP_WAIT):
        """Waits for a popup or menu with `separators` separator lines to be drawn (a busy
        program draws it some frames after the click) and returns its rectangle and
        separators, with the screenshot kept as `name` when given; (None, []) when it did not
        show within `timeout` seconds or the program ended."""
        deadline = time.monotonic() + timeout
        while True:
            shot = self.shot()
            rect = screen.popup_rect(shot)
            seps = screen.separators(shot, rect) if rect else []
            if rect and len(seps) == separators:
                if name:
                    self.shot(name)
                return rect, seps
            if time.monotonic() > deadline or self.proc.poll() is not None:
                return None, seps
            time.sleep(0.1)

    def config(self):
        """Opens the configuration popup; returns its rectangle and separators."""
        self.click(*self.button(2), settle=0.1)
        rect, seps = self.popup(4)
        if not rect:
            self.shot("debug-config")
            raise SystemExit(f"FAIL: configuration popup not found (separators {seps})")
        return rect, seps

    def close_config(self):
        self.click(*self.button(2))
        self.park()
        time.sleep(0.3)

    def force_save(self, rect, seps):
        x0, _, _, y1 = rect
        self.click(x0 + 30, screen.spread(seps[3], y1 - 6, 2, 1), settle=0.4)

    def config_switch(self, rect, seps, index):
        self.click(rect[0] + 18, screen.spread(seps[0], seps[1], 5, index))

    def clipboard_switch(self, rect, seps):
        """The first line of the clipboard and alert section: "Watch the clipboard"."""
        self.click(rect[0] + 18, screen.spread(seps[1], seps[2], 3, 0))

    # --- the table -----------------------------------------------------------------------
    def table(self, shot=None):
        """The header texts and the row bands of the table."""
        shot = shot or self.shot()
        top = 20  # below the toolbar's buttons
        bands = screen.row_bands(shot, top + 12)
        first = bands[0][0] if bands else shot.h
        heads = screen.header(shot, top, first)
        return shot, heads, bands

    def marks(self, shot, heads, band):
        return screen.glyphs(shot, band, 0, heads[0][0] - 3)

    def wait_synced(self, names, timeout=90, done=lambda pilot: pilot.get("syncd")):
        """Forces saves until every pilot of `names` in pilots.json is `done`; returns those
        still waiting after `timeout` seconds (none when all are done)."""
        rect, seps = self.config()
        deadline = time.time() + timeout
        while True:
            self.force_save(rect, seps)
            pilots = check_files.load_pilots(os.path.join(self.data, "pilots.json"))
            waiting = [n for n in names if not done(pilots.get(n, {}))]
            if not waiting or time.time() > deadline:
                break
            time.sleep(0.7)
        self.close_config()
        return waiting
