"""Drives Vigilor, built against the stand-in, through the watched clipboard and the arrival
alert. With a notification daemon (dunst, on the private session bus the caller made):
copies by another client fill the table with no key press, a rejected copy prints and changes
nothing, the first paste alerts nobody, hostile arrivals give one notification naming them,
arrivals that are no threat give none, an owner that never answers does not hold up the next
copy, the switch turned off in the popup takes nothing (Ctrl+V still does), alert_on "off"
gives none. Without any notification service: the program goes on undisturbed.
An alert waits for its pilots' affiliations (at most 5 s): once the stand-in has been quiet
for a second the lookups are done and any alert was sent or dropped, so the checks that no
notification came wait for that, not for the longest wait.
"guide" takes the user guide's screenshot (watch_figures.sh runs it, with a daemon).
Usage: watch_run.py with-daemon|no-service|guide VIGILOR WM_CLOSE CLIP_OWNER WORK_DIR ARTIFACTS_DIR"""
import json
import os
import subprocess
import sys
import time

import check_files
import screen
from session import Run, lookups_settled, notifications

MODE, VIGILOR, WM_CLOSE, CLIP_OWNER, WORK, ARTIFACTS = sys.argv[1:7]
WIDTH, HEIGHT = 1100, 420
HOSTILE_ALLIANCE = "Crimson Tide Syndicate"  # CRTS: Tarquin Hale-Wren, Ragnar Oddsson, ...
FIRST = ["Kaelen Drask", "Miriam Vostok", "Vex"]
SECOND = FIRST + ["Tarquin Hale-Wren", "Ragnar Oddsson", "Elowen Pike"]
THIRD = SECOND + ["Oren Valis"]
ALERT_WAIT = 7.0  # the alert goes at most 5 s after the paste, at the next frame
SENT = 0.5       # from the frame that sends an alert to dunst's history, at most

run = Run(VIGILOR, WM_CLOSE, WORK, ARTIFACTS)
start, fail, ok, close = run.start, run.fail, run.ok, run.close


class Clipboard:
    """xclip owning the clipboard with one text at a time, as another program."""

    def __init__(self):
        self.proc, self.n = None, 0

    def copy(self, text):
        self.n += 1
        path = os.path.join(WORK, f"copy-{self.n}.txt")
        with open(path, "w", encoding="utf-8") as f:
            f.write(text)
        old, self.proc = self.proc, subprocess.Popen(["xclip", "-selection", "clipboard", "-quiet", "-i", path],
                                                     stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        if old:
            old.wait(timeout=5)  # it lost the clipboard to the new copy
        return time.time()

    def stop(self):
        if self.proc:
            self.proc.kill()
            self.proc.wait()


def rows(app):
    return len(app.table()[2])


def wait_rows(app, count, timeout=5.0):
    deadline = time.time() + timeout
    while time.time() < deadline:
        if rows(app) == count:
            return True
        time.sleep(0.05)
    return False


def prepare(name, watch=True, alert_on="hostile", strip=False):
    data = os.path.join(WORK, name)
    os.makedirs(data, exist_ok=True)
    check_files.write_conf(os.path.join(data, "threat.conf"), WIDTH, HEIGHT, transparent=False, strip=strip,
                           watch=watch, alert_on=alert_on)
    with open(os.path.join(data, "standings.json"), "w") as f:
        json.dump({"pilots": {"Sable O'Dwyer": ["Bad", "Visible"]}, "corporations": {},
                   "alliances": {HOSTILE_ALLIANCE: ["Terrible", "Visible"]}}, f, indent=2)
    return data


def alerts_settled():
    """Once this returns, the alert of the pastes so far was sent or dropped: the lookups are
    done (every arrival's affiliation is in), the frame after that decided it, and dunst has
    what it was sent."""
    lookups_settled(WORK)
    time.sleep(SENT)


def copy_and_wait(app, clip, names, what):
    start = clip.copy("\n".join(names) + "\n")
    if wait_rows(app, len(names)):
        ok(f"{what}: {len(names)} rows {time.time() - start:.2f} s after the copy, no key pressed")
    else:
        fail(f"{what}: the table shows {rows(app)} rows, wanted {len(names)}")


def with_daemon():
    clip = Clipboard()
    data = prepare("watched")
    app = start(data, "watch")
    seen = len(notifications())
    copy_and_wait(app, clip, FIRST, "first copy")
    app.shot("1-first-copy")
    alerts_settled()
    if len(notifications()) != seen:
        fail("the first paste of the run gave a notification")

    clip.copy("Good fight o7, see you in Jita!\nnot a Local at all\n")
    time.sleep(1.5)
    if rows(app) != len(FIRST):
        fail(f"a rejected copy changed the table: {rows(app)} rows")
    out = open(os.path.join(WORK, "vigilor.out")).read()
    if "failed match" in out or "Jita" in out:
        fail(f"a rejected copy printed: {out!r}")
    else:
        ok("a rejected copy changed nothing and printed nothing")

    copy_and_wait(app, clip, SECOND, "second copy")
    deadline, got = time.time() + ALERT_WAIT, []
    while time.time() < deadline and not got:
        got = notifications()[seen:]
        time.sleep(0.3)
    time.sleep(1.5)
    got = notifications()[seen:]
    if len(got) != 1:
        fail(f"hostile arrivals: {len(got)} notifications, wanted 1: {got}")
    else:
        _, title, body = got[0]
        want = ["Tarquin Hale-Wren [CRTS]", "Ragnar Oddsson [CRTS]"]
        if title != "2 hostiles arrived" or not all(w in body for w in want) or "Elowen" in body:
            fail(f"hostile arrivals: notification {title!r} / {body!r}")
        else:
            ok(f"hostile arrivals: one notification, {title!r}: {body!r}")
    seen = len(notifications())
    app.shot("2-hostiles-arrived")

    copy_and_wait(app, clip, THIRD, "a copy whose arrival is no threat")
    alerts_settled()
    if len(notifications()) != seen:
        fail(f"an arrival that is no threat gave a notification: {notifications()[seen:]}")

    # An owner that takes the clipboard and never answers: the next copy is taken at once.
    owner = subprocess.Popen([CLIP_OWNER, "silent"], stdout=subprocess.PIPE, text=True)
    if owner.stdout.readline().strip() != "owned":
        fail("the silent owner did not take the clipboard")
    time.sleep(0.3)
    fourth = [n for n in THIRD if n != "Vex"]
    copy_and_wait(app, clip, fourth, "a copy after an owner that never answers")
    owner.kill()
    owner.wait()

    # The switch off in the popup: a copy changes nothing; Ctrl+V still pastes.
    rect, seps = app.config()
    app.clipboard_switch(rect, seps)
    app.shot("3-switch-off")
    app.close_config()
    clip.copy("\n".join(FIRST) + "\n")
    time.sleep(2.0)
    if rows(app) != len(fourth):
        fail(f"switched off, a copy changed the table: {rows(app)} rows")
    else:
        ok("switched off, a copy changes nothing")
    clip.stop()
    app.paste("\n".join(FIRST), len(FIRST))
    if rows(app) != len(FIRST):
        fail("switched off, Ctrl+V no longer pastes")
    close(app, "watched")
    conf = json.load(open(os.path.join(data, "threat.conf")))
    if conf.get("watch_clipboard") is not False or conf.get("alert_on") != "hostile":
        fail(f"threat.conf after the switch: {conf.get('watch_clipboard')}, {conf.get('alert_on')}")

    # alert_on "off": hostile arrivals give nothing.
    data = prepare("alerts-off", alert_on="off")
    app = start(data, "watch-off")
    seen = len(notifications())
    copy_and_wait(app, clip, FIRST, "alerts off, first copy")
    copy_and_wait(app, clip, SECOND, "alerts off, second copy")
    alerts_settled()
    if len(notifications()) != seen:
        fail(f"alert_on off: a notification came: {notifications()[seen:]}")
    else:
        ok('alert_on "off": hostile arrivals give no notification')
    close(app, "alerts off")
    clip.stop()


def user_guide_screenshot():
    """The user guide's picture: a table after a second copy, with the strip, arrivals, labels
    and standings (docs/table.png)."""
    clip = Clipboard()
    data = prepare("guide", strip=True)
    app = start(data, "watch-guide")
    dataset = json.load(open(os.path.join(os.path.dirname(__file__), "../../tools/standin/data/realistic.json")))
    # The pilots the stand-in answers in full (road.py leaves the others out or waits for less).
    odd = {"Jonah Krell", "Hestia Morrow", "Ghost of Amamake", "Mae Chester-Holt", "xXx Reaper 9000 xXx"}
    names = [p["name"] for p in dataset["pilots"] if p["name"] not in odd]
    first, second = names[:9], names[3:17]
    clip.copy("\n".join(first) + "\n")
    time.sleep(2.0)
    copied = clip.copy("\n".join(second) + "\n")
    top = 66  # the rows start below the toolbar, the strip and the header
    deadline = time.time() + 90
    while time.time() < deadline:  # every row synchronised: a green first mark, no orange one
        shot = app.shot()
        bands = screen.row_bands(shot, top)
        # Only the first mark: the personal standing's mark beside it may be orange too.
        if len(bands) == len(second) and not any(shot.any_in(0, b[0], 12, b[1], screen.ORANGE, 30) for b in bands):
            break
        time.sleep(1.0)
    else:
        fail(f"guide: the rows are not all synchronised after 90 s ({len(bands)} rows)")
    time.sleep(max(0.0, copied + ALERT_WAIT - time.time()))
    notifications()  # the alert's notification would cover the window's corner
    app.park()
    time.sleep(1.5)
    app.shot("table")
    close(app, "guide")
    clip.stop()


def no_service():
    clip = Clipboard()
    data = prepare("no-service")
    app = start(data, "watch-no-service")
    copy_and_wait(app, clip, FIRST, "no notification service, first copy")
    copy_and_wait(app, clip, SECOND, "no notification service, hostile arrivals")
    alerts_settled()  # the alert was tried with no service
    copy_and_wait(app, clip, THIRD, "no notification service, after the alert")
    if app.proc.poll() is not None:
        fail("with no notification service the program ended")
    close(app, "no service")
    clip.stop()


def main():
    os.makedirs(ARTIFACTS, exist_ok=True)
    return run.main({"with-daemon": with_daemon, "no-service": no_service, "guide": user_guide_screenshot}[MODE])


if __name__ == "__main__":
    sys.exit(main())
