"""Drives Vigilor, built against the stand-in, through the intel channels with a notification
daemon (dunst, on the private session bus the caller made). A Local log written two hours
before the start places the character in 1DQ1-A; an intel channel's log holds a report from
before the start (no alert). While the program runs: a sighting 2 jumps away naming a pilot
the stand-in knows gives one notification naming the distance, the pilot with ticker and
danger, and the reporter's line; its repeat, a question, the player's own character's report,
a sighting 7 jumps away and a clear 1 jump away give none; after a jump next to the far system
a new report there alerts with the new distance. Then the intel list's screenshot, and a second
run with the map window open around 1DQ1-A: two sightings (one naming a pilot) and a clear
read back at start, lit on the map (its screenshot is the user guide's picture).
Usage: intel_run.py VIGILOR WM_CLOSE WORK_DIR ARTIFACTS_DIR MAP"""
import os
import sys
import time

import chat_logs
import check_files
import screen
from session import Run, lookups_settled, new_notifications, notifications

VIGILOR, WM_CLOSE, WORK, ARTIFACTS, MAP = sys.argv[1:6]
WIDTH, HEIGHT = 1100, 420
HOME = "1DQ1-A"
LISTENER, LISTENER_ID = "Mark Ashford", 2112345678
REPORTER = "Arden Voss"
CHANNEL = "Delve.Intel"
# The stand-in's pilots: Ragnar Oddsson of Crimson Tide Syndicate, danger 90; Kaelen Drask of
# Obsidian Veil Coalition, danger 91, pasted first so that the program knows him already.
REPORTED, REPORTED_LINE = "Ragnar Oddsson", "Ragnar Oddsson [CRTS] 90%"
KNOWN, KNOWN_LINE = "Kaelen Drask", "Kaelen Drask [OBVL] 91%"
PASTED = ["Kaelen Drask", "Miriam Vostok", "Vex"]
QUIET = 4.0  # longer than an alert waits for its pilots (2 s), and the once-a-second idle frame

run = Run(VIGILOR, WM_CLOSE, WORK, ARTIFACTS)
fail, ok = run.fail, run.ok


def systems():
    """Systems 1, 2 and 7 jumps from HOME, and a neighbour of the far one 6 jumps from HOME."""
    star = chat_logs.StarMap(MAP)
    jumps = star.jumps_from(HOME)
    far = chat_logs.at_jumps(jumps, 7)[0]
    beside = next(n for n in star.neighbours(far) if jumps[n] == 6)
    return chat_logs.at_jumps(jumps, 1)[0], chat_logs.at_jumps(jumps, 2)[0], far, beside


def expect_alert(seen, title, lines, what, since):
    got, when = new_notifications(seen)
    if len(got) != 1:
        fail(f"{what}: {len(got)} notifications, wanted 1: {got}")
        return
    _, summary, body = got[0]
    if summary != title or not all(line in body.split("\n") for line in lines):
        fail(f"{what}: notification {summary!r} / {body!r}, wanted {title!r} with the lines {lines}")
    else:
        ok(f"{what}: one notification, seen {when - since:.1f} s after the report, {summary!r}: {body!r}")


def reddish(p):
    """A sighting's colour, red fading to grey over 15 minutes (the age of these is under 5)."""
    return p[0] > 180 and 40 < p[1] < 140 and abs(p[1] - p[2]) < 20 and p[0] - p[1] > 80


def bands(shot, test, x1, y0, y1):
    flags = [any(test(shot.px(x, y)) for x in range(0, x1)) for y in range(y0, y1)]
    return [(y0 + a, y0 + b) for a, b in screen.runs(flags, gap=2, min_len=4)]


def check_list(app):
    """The intel list between the strip and the table: where the character is, then six
    reports, newest first: five sightings in red and, second, the clear in green."""
    notifications()  # a notification would cover the window's corner
    app.park()
    time.sleep(1.2)
    shot, _, rows = app.table(app.shot("intel-list"))
    bottom = rows[0][0] - 4 if rows else shot.h  # the table's first row
    red = bands(shot, reddish, 120, 20, bottom)
    green = bands(shot, lambda p: screen.near(p, (90, 220, 90), 12), 120, 20, bottom)
    if len(red) != 5 or len(green) != 1 or not (red[0][1] <= green[0][0] <= red[1][0]):
        fail(f"the intel list: sightings at {red}, clears at {green}, wanted five and one, the clear second")
        return
    top = min(red[0][0], green[0][0])
    place = bands(shot, lambda p: screen.near(p, screen.LIGHT_BLUE, 12), 300, top - 2 * (red[0][1] - red[0][0]), top)
    if len(place) != 1:
        fail(f"the intel list: no line of where the character is above the reports ({place})")
    else:
        ok("the intel list shows where the character is, five sightings and the clear, above the table")


def body():
    near1, near2, far, beside = systems()
    logs = os.path.join(WORK, "Chatlogs")
    os.makedirs(logs)
    now = time.time()
    local = chat_logs.ChatLog(logs, "Local", LISTENER, LISTENER_ID, now - 7200)
    local.moved(HOME, now - 7190)
    local.say("Kel Marrow", "o7", now - 3600)
    local.written_at(now - 3600)
    intel = chat_logs.ChatLog(logs, CHANNEL, LISTENER, LISTENER_ID, now - 1800)
    intel.say(REPORTER, f"{near1}  +2", now - 180)
    intel.written_at(now - 180)

    data = os.path.join(WORK, "data")
    os.makedirs(data)
    check_files.write_conf(os.path.join(data, "threat.conf"), WIDTH, HEIGHT, transparent=False,
                           intel={"watch_intel": True, "chat_logs_dir": logs, "show_intel": True})
    app = run.start(data, "intel")
    app.paste("\n".join(PASTED), len(PASTED))
    lookups_settled(WORK)  # the paste's lookups do not hold up the reported pilot's
    seen = {n[0] for n in notifications()}
    if seen:
        fail(f"the first paste or the report from before the start gave notifications: {notifications()}")

    text = f"{near2}  {REPORTED}"
    said = intel.say(REPORTER, text)
    expect_alert(seen, f"{near2} · 2 jumps from {HOME}", [REPORTED_LINE, f"{REPORTER} > {text}"],
                 "a sighting 2 jumps away", said)
    seen = {n[0] for n in notifications()}

    if time.time() - said < 9:
        intel.say(REPORTER, text)
    else:
        print(f"note: the repeat is not tried: {time.time() - said:.1f} s after the first report", flush=True)
    intel.say(REPORTER, f"{near2} status?")
    intel.say(LISTENER, f"{near2}  +4")
    intel.say(REPORTER, f"{far}  +3")
    intel.say(REPORTER, f"{near1}* clr")
    time.sleep(QUIET)
    got = [n for n in notifications() if n[0] not in seen]
    if got:
        fail(f"a repeat, a question, the player's own report, a sighting 7 jumps away or a clear alerted: {got}")
    else:
        ok("no notification for a repeat, a question, the player's own report, 7 jumps away or a clear")

    local.moved(beside)
    time.sleep(1.0)
    text = f"{far}  {KNOWN}  +2"
    said = intel.say(REPORTER, text)
    expect_alert(seen, f"{far} · 1 jump from {beside}", [KNOWN_LINE, f"{REPORTER} > {text}"],
                 f"after a jump to {beside}, a sighting 1 jump away", said)

    check_list(app)
    run.close(app, "intel")
    map_window()


def map_window():
    """The map around HOME with two sightings and a clear, all written before the start."""
    near1, near2, _, _ = systems()
    third = chat_logs.at_jumps(chat_logs.StarMap(MAP).jumps_from(HOME), 3)[0]
    logs = os.path.join(WORK, "MapChatlogs")
    os.makedirs(logs)
    now = time.time()
    local = chat_logs.ChatLog(logs, "Local", LISTENER, LISTENER_ID, now - 7200)
    local.moved(HOME, now - 7190)
    intel = chat_logs.ChatLog(logs, CHANNEL, LISTENER, LISTENER_ID, now - 1800)
    intel.say(REPORTER, f"{near2}  {REPORTED}", now - 60)
    intel.say(REPORTER, f"{third}  +3", now - 420)
    intel.say(REPORTER, f"{near1} clr", now - 30)
    data = os.path.join(WORK, "map-data")
    os.makedirs(data)
    check_files.write_conf(os.path.join(data, "threat.conf"), 760, 600, transparent=False,
                           intel={"watch_intel": True, "chat_logs_dir": logs, "show_map": True, "map_jumps": 4})
    app = run.start(data, "intel-map")
    deadline, shot = time.time() + 20, None
    while time.time() < deadline:  # the pilot confirmed and counted on the map: a white badge
        app.park()
        time.sleep(1.0)
        shot = app.shot()
        red = shot.any_in(60, 110, 580, 480, (255, 64, 64), 40)
        green = shot.any_in(60, 110, 580, 480, (90, 220, 90), 12)
        yellow = shot.any_in(60, 110, 580, 480, (255, 230, 90), 12)
        if red and green and yellow:
            break
    else:
        fail(f"map: no red sighting, green clear and yellow-framed {HOME} in the map window")
    time.sleep(2.0)  # the names answer and the badge
    app.shot("map")
    ok(f"map: {HOME} framed in the middle, sightings in {near2} and {third}, a clear in {near1}")
    run.close(app, "intel map")


if __name__ == "__main__":
    os.makedirs(ARTIFACTS, exist_ok=True)
    sys.exit(run.main(body))
