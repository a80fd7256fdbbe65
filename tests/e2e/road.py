"""Drives a running X display through the whole road of Vigilor against the stand-in:
paste a Local list, wait for the lookups, paste a chat line with links, paste the list
again, set a corporation standing and ignore a pilot through the State cell's menus, sort
by Kills, switch transparency, force a save, close the window, then check the six files.
Widgets are found on screenshots by their colours (screen.py).
Usage: road.py VIGILOR WM_CLOSE WORK_DIR ARTIFACTS_DIR DATASET_JSON"""
import json
import os
import subprocess
import sys
import time

import check_files
import screen
from window import App as Window, sh

VIGILOR, WM_CLOSE, WORK, ARTIFACTS, DATASET = sys.argv[1:6]
DATA = os.path.join(WORK, "data")
WIDTH, HEIGHT = 1100, 600

UNKNOWN = "Nobody Atall"               # in no data set: ESI answers {} for it
LEFT_OUT = {"Hestia Morrow", "Mae Chester-Holt", "Ghost of Amamake", "xXx Reaper 9000 xXx"}  # four words: no name
LINKED = "Mae Chester-Holt"            # first met in a chat link
CORP_PILOT = "Corvin Ash"              # corporation standing set from this row
IGNORED = "Tamsin Reyes"               # ignored through the personal menu
CORP_LEVEL = 1                         # "-10 Terrible"

failures = []


def fail(message):
    print("FAIL: " + message, flush=True)
    failures.append(message)


def ok(message):
    print("ok: " + message, flush=True)


def App():
    return Window(VIGILOR, DATA, WORK, ARTIFACTS)


def wait_synced(app, names, timeout=90):
    waiting = app.wait_synced(names, timeout)
    if waiting:
        fail(f"still not synchronised after {timeout} s: {waiting}")


TOOLTIP_FILL = (20, 20, 20)  # every tooltip's fill, nearly opaque over the panel's grey
LIGHT_GREY = (220, 220, 220)


def fill_near(shot, x, y):
    """The pixels of tooltip fill around (x, y), every second one each way, as a set."""
    return {(px, py) for py in range(max(y - 150, 0), min(y + 250, shot.h), 2)
            for px in range(max(x - 450, 0), min(x + 450, shot.w), 2)
            if screen.near(shot.px(px, py), TOOLTIP_FILL, 6)}


def hover_tooltip(app, x, y, name, colours, what, timeout=10):
    """Hovers (x, y) and waits until a tooltip stands near the pointer: a block of tooltip
    fill that the window did not show with the pointer parked, holding its frame or text in
    one of `colours`. Keeps the screenshot as `name`; a tooltip that does not come within
    `timeout` seconds fails the run."""
    app.park()
    deadline = time.monotonic() + timeout
    before, previous = fill_near(app.shot(), x, y), None
    while before != previous and time.monotonic() < deadline:  # until a tooltip shown before is gone
        time.sleep(0.2)
        previous, before = before, fill_near(app.shot(), x, y)
    app.move(x, y)
    deadline = time.monotonic() + timeout
    while True:
        tip = app.shot()
        new = fill_near(tip, x, y) - before
        if len(new) >= 100:  # some 400 pixels: a line of text at the least
            xs, ys = [p[0] for p in new], [p[1] for p in new]
            if any(tip.any_in(min(xs) - 2, min(ys) - 2, max(xs) + 4, max(ys) + 4, c, 24) for c in colours):
                app.shot(name)
                return True
        if time.monotonic() > deadline:
            app.shot(name)
            if len(new) >= 100:
                fail(f"hovering {what}: the tooltip holds none of the colours {colours}")
            else:
                fail(f"hovering {what} shows no tooltip ({len(new)} new pixels of tooltip fill near the pointer)")
            return False
        time.sleep(0.2)


def name_colour(shot, heads, band, colour):
    return shot.any_in(heads[0][0], band[0] - 2, heads[1][0], band[1] + 2, colour, 12)


def arrivals(app, order):
    """The Local list after the chat line's board: everyone but Kaelen Drask arrived and
    Mae Chester-Holt left. The label marks stand beside the names."""
    shot, heads, bands = app.table(app.shot("8-arrivals-and-labels"))
    turquoise = [x for x in range(shot.w // 3, shot.w) if shot.any_in(x, 2, x + 1, 20, screen.ARRIVAL, 4)]
    if not turquoise:
        fail("the toolbar shows no arrivals count after the third paste")
        return
    # Kaelen Drask: FC (light blue); Sable O'Dwyer: BAIT (yellow) and the cyno losses (violet),
    # or one collapsed mark in BAIT's colour.
    for name, colours in (("Kaelen Drask", [screen.LIGHT_BLUE]), ("Sable O'Dwyer", [(255, 255, 0), screen.VIOLET])):
        b = bands[order.index(name)]
        if not any(shot.any_in(heads[0][0], b[0] - 2, heads[1][0], b[1] + 2, c, 12) for c in colours):
            fail(f"{name}: no label mark beside the name")
    kaelen, corvin = bands[order.index("Kaelen Drask")], bands[order.index("Corvin Ash")]
    if shot.any_in(0, kaelen[0], heads[0][0], kaelen[1], screen.ARRIVAL, 12):
        fail("Kaelen Drask, on both boards, is marked as arrived")
    if not shot.any_in(0, corvin[0], heads[0][0], corvin[1], screen.ARRIVAL, 12):
        fail("Corvin Ash is not marked as arrived")
    # Hovering the departures (the label after the arrivals count) lists who left, in light
    # grey under a light grey frame.
    hover_tooltip(app, max(turquoise) + 40, 11, "toolbar-tooltip-departures", [LIGHT_GREY],
                  "the departures")
    b = bands[order.index("Ragnar Oddsson")]
    labels = [x for x in range(heads[0][0], heads[1][0]) if shot.any_in(x, b[0], x + 1, b[1], screen.LIGHT_BLUE, 12)]
    if labels:
        hover_tooltip(app, labels[0], (b[0] + b[1]) // 2, "table-tooltip-labels", [screen.LIGHT_BLUE],
                      "Ragnar Oddsson's FC label")
    else:
        fail("Ragnar Oddsson: no FC label to hover")
    # Kaelen Drask's security status, -2.4, in the name's tooltip: in the orange of -2.
    b = bands[order.index("Kaelen Drask")]
    hover_tooltip(app, heads[0][0] + 20, (b[0] + b[1]) // 2, "table-tooltip-security", [(255, 155, 0)],
                  "Kaelen Drask's name")
    app.park()
    ok("arrivals marked and counted, departures listed, labels shown")


def factions(app, shot, heads, bands, order):
    """The Faction column, last: each militia pilot's mark in the faction's colour, none for
    the pilot who left the Caldari militia (the statistics still say he is in it)."""
    x0 = heads[-1][0] - 4
    found = 0
    for name, colour in screen.MILITIAS.items():
        b = bands[order.index(name)]
        if shot.any_in(x0, b[0] - 2, shot.w, b[1] + 2, colour, 12):
            found += 1
        else:
            fail(f"{name}: no faction mark in {colour}")
    pel = bands[order.index("Pel Okonkwo")]
    if shot.any_in(x0, pel[0] - 2, shot.w, pel[1] + 2, screen.FACTION_CALDARI, 12):
        fail("Pel Okonkwo, who left the militia, still shows the Caldari mark")
    vex = bands[order.index("Vex")]
    marks = [x for x in range(x0, shot.w) if shot.any_in(x, vex[0], x + 1, vex[1], screen.MILITIAS["Vex"], 12)]
    if marks:
        hover_tooltip(app, marks[0] + 4, (vex[0] + vex[1]) // 2, "table-tooltip-faction", [screen.MILITIAS["Vex"]],
                      "Vex's faction mark")
        app.park()
    ok(f"{found} militia pilots marked in their factions' colours")


def main():
    os.makedirs(DATA, exist_ok=True)
    os.makedirs(ARTIFACTS, exist_ok=True)
    dataset = json.load(open(DATASET))
    local = [p["name"] for p in dataset["pilots"] if p["name"] not in LEFT_OUT] + [UNKNOWN]
    known = [n for n in local if n not in ("Jonah Krell", UNKNOWN)]
    order = sorted(local, key=lambda n: n.lower().encode())
    # The strip of groups starts hidden (the table's checks read rows right below the
    # toolbar) and is switched on near the end.
    check_files.write_conf(os.path.join(DATA, "threat.conf"), WIDTH, HEIGHT, transparent=False, strip=False)

    app = App()
    ok(f"window {app.wid} at {app.geometry}")
    app.shot("1-start")

    app.paste("\r\n".join(local) + "\r\n", len(local))
    shot, heads, bands = app.table(app.shot("2-pasted"))
    if len(bands) != len(local):
        fail(f"after the paste: {len(bands)} rows, wanted {len(local)}")
    start = time.time()
    wait_synced(app, known)
    ok(f"{len(known)} pilots synchronised {time.time() - start:.1f} s after the paste")
    time.sleep(1.2)
    shot, heads, bands = app.table(app.shot("3-synced"))
    app.shot("table-opaque")
    if len(heads) != 8:
        fail(f"header: {len(heads)} clickable headers, wanted 8: {heads}")
    if len(bands) != len(local):
        fail(f"synced table: {len(bands)} rows, wanted {len(local)}")
    if bands and not name_colour(shot, heads, bands[0], screen.LIGHT_GREEN):
        fail(f"the first row ({order[0]}, danger 51) is not light green")
    if shot.any_in(shot.w // 3, 0, shot.w, 22, screen.ARRIVAL, 4):
        fail("the first paste of the run shows arrivals")

    factions(app, shot, heads, bands, order)

    # Tooltips: the sync mark of the first row (light green), the cyno mark before Sable
    # O'Dwyer (light red frame, orange text).
    row = bands[0]
    hover_tooltip(app, 8, (row[0] + row[1]) // 2, "table-tooltip-sync", [screen.LIGHT_GREEN],
                  f"{order[0]}'s sync mark")
    sable = bands[order.index("Sable O'Dwyer")]
    hover_tooltip(app, heads[0][0] + 5, (sable[0] + sable[1]) // 2, "table-tooltip-cyno",
                  [(255, 128, 128), screen.ORANGE], "Sable O'Dwyer's cyno mark")
    app.park()

    # A chat line with pilot links replaces the board with the linked pilots.
    ids = {p["name"]: p["id"] for p in dataset["pilots"]}
    chat = (f"[01:46:33] Kaelen Drask > look <url=showinfo:1377//{ids[LINKED]}>{LINKED}</url> "
            f"and <url=showinfo:1377//{ids['Kaelen Drask']}>Kaelen Drask</url> in local\r\n")
    app.paste(chat, 2)
    wait_synced(app, [LINKED])
    time.sleep(1.2)
    shot, heads, bands = app.table(app.shot("4-chat-links"))
    if len(bands) != 2:
        fail(f"after the chat line: {len(bands)} rows, wanted 2")

    # The Local list again; then the menus of the State cell.
    app.paste("\n".join(local), len(local))
    time.sleep(1.0)
    shot, heads, bands = app.table()
    if len(bands) != len(local):
        fail(f"second paste: {len(bands)} rows, wanted {len(local)}")
    arrivals(app, order)
    shot, heads, bands = app.table()
    band = bands[order.index(CORP_PILOT)]
    marks = app.marks(shot, heads, band)
    if len(marks) != 5:  # sync, personal, corporation, alliance, arrived
        fail(f"{CORP_PILOT}: {len(marks)} marks in the State cell, wanted 5 ({marks})")
    app.click((marks[2][0] + marks[2][1]) // 2, (band[0] + band[1]) // 2, button=3, settle=0.1)
    rect, seps = app.popup(2, "table-menu")
    if not rect:
        app.shot("debug-table-menu")
        raise SystemExit(f"FAIL: corporation menu not found (separators {seps})")
    app.click(rect[0] + 40, screen.spread(seps[0], seps[1], 6, CORP_LEVEL))
    app.park()

    shot, heads, bands = app.table()
    band = bands[order.index(IGNORED)]
    marks = app.marks(shot, heads, band)
    app.click((marks[1][0] + marks[1][1]) // 2, (band[0] + band[1]) // 2, button=3, settle=0.1)
    rect, seps = app.popup(2, "table-menu-personal")
    if not rect:
        app.shot("debug-table-menu-personal")
        raise SystemExit(f"FAIL: personal menu not found (separators {seps})")
    app.click(rect[0] + 18, (seps[1] + rect[3] - 6) // 2)
    app.park()
    time.sleep(0.5)
    shot, heads, bands = app.table(app.shot("5-standings"))
    if len(bands) != len(local) - 1:
        fail(f"after the ignore: {len(bands)} rows, wanted {len(local) - 1}")
    if not shot.any_in(shot.w // 3, 0, shot.w, 22, screen.ORANGE, 4):
        fail("the toolbar's ignored count is not orange")
    order.remove(IGNORED)
    terrible = (196, 28, 28)
    for name in ("Corvin Ash", "Kaelen Drask", "Pel Okonkwo"):
        b = bands[order.index(name)]
        m = app.marks(shot, heads, b)
        if len(m) < 3 or not shot.any_in(m[2][0], b[0] - 2, m[2][1], b[1] + 2, terrible, 12):
            fail(f"{name}: the corporation mark is not the Terrible one")

    # Sort by Kills: the first click orders descending, Ragnar Oddsson (5100 kills, danger 90,
    # light red) first.
    kills = heads[2]
    app.click((kills[0] + kills[1]) // 2, kills[2])
    app.park()
    time.sleep(0.5)
    shot, heads, bands = app.table(app.shot("6-sorted-kills"))
    if not bands or not name_colour(shot, heads, bands[0], (255, 128, 128)):
        fail("sorted by Kills: the first row is not Ragnar Oddsson in light red")

    # The strip of the Local's groups: switched on, it sits between the toolbar and the
    # table; a click on its first (largest) group leaves that group's pilots alone in the
    # table, a second click shows everyone again.
    rect, seps = app.config()
    app.config_switch(rect, seps, 4)
    app.close_config()
    time.sleep(0.8)
    if screen.popup_rect(app.shot()):
        app.close_config()
        time.sleep(0.5)
    shot = app.shot("8-strip")
    strip_y = 22 + 20  # the strip's line, right below the toolbar
    if not shot.any_in(0, strip_y - 8, shot.w // 2, strip_y + 8, (220, 220, 220), 20):
        fail("the strip of groups is not drawn below the toolbar")
    militias = [c for c in set(screen.MILITIAS.values()) if shot.any_in(0, strip_y - 8, shot.w, strip_y + 8, c, 12)]
    if len(militias) != len(set(screen.MILITIAS.values())):
        fail(f"the strip shows {len(militias)} militias, wanted {len(set(screen.MILITIAS.values()))}")
    app.click(14, strip_y)
    app.park()
    time.sleep(0.8)
    filtered = app.shot("8-strip-filtered")
    rows_all = screen.row_bands(shot, strip_y + 24)
    rows_one = screen.row_bands(filtered, strip_y + 24)
    if not 0 < len(rows_one) < len(rows_all):
        fail(f"a click on the first group: {len(rows_one)} rows, wanted fewer than {len(rows_all)}")
    app.click(14, strip_y)
    app.park()
    time.sleep(0.8)
    rows_again = screen.row_bands(app.shot("8-strip-all"), strip_y + 24)
    if len(rows_again) != len(rows_all):
        fail(f"a second click: {len(rows_again)} rows, wanted {len(rows_all)}")
    else:
        ok(f"the strip's first group shows {len(rows_one)} of {len(rows_all)} rows alone")

    # Transparency on, then save from the popup and close.
    rect, seps = app.config()
    app.config_switch(rect, seps, 1)
    app.close_config()
    time.sleep(0.8)
    app.shot("table-transparent")
    rect, seps = app.config()
    app.force_save(rect, seps)
    app.shot("7-force-save")
    app.close_config()

    sh(WM_CLOSE, app.wid)
    try:
        rc = app.proc.wait(timeout=15)
    except subprocess.TimeoutExpired:
        app.proc.kill()
        rc = "timeout"
    if rc != 0:
        fail(f"close: exit status {rc}, wanted 0")
    else:
        ok("closed through WM_DELETE_WINDOW, exit status 0")

    problems = check_files.check_all(DATA, dataset, local + [LINKED], set(known + [LINKED]), {
        "width": WIDTH, "height": HEIGHT, "transparent": True,
        "corp_standing": ("Voidborne Reclamation", "Terrible"), "ignored_pilot": IGNORED,
        "linked": LINKED, "cyno": "Sable O'Dwyer"})
    for p in problems:
        fail(p)
    if not problems:
        ok("the six files have their described forms and contents")
    print("PASS" if not failures else f"{len(failures)} failure(s)")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
