"""The chaos run of the real program: rounds of large pastes, standings set through the table's
menus and a SIGKILL at a random moment (some of them while a data file is being written),
against the stand-in injecting faults; the data directory is kept across rounds. Everything
random is drawn from one seed, printed first. After every kill the six files are read with the
program's own readers (vigilor-store-check) and checked:
  - every file reads back, and nothing was ever kept aside as unreadable;
  - nothing saved before is lost: pilots (and what made them complete), standings, settings
    and cache entries of the previous round's files are still there;
  - every standing set more than five seconds before the kill survived it.
At the end the faults stop, the program is started once more, every pilot ever pasted is
pasted again, and after a normal close every pilot is complete, every pilot refreshed since the
faults stopped shows the ships it flies, and the stand-in's summary shows that ESI never
answered 420 because of our own error answers.
Usage: chaos_run.py [options] (see --help)"""
import argparse
import json
import os
import random
import re
import signal
import subprocess
import sys
import time
import traceback

import check_files
import screen
from window import App, sh

WIDTH, HEIGHT = 1100, 700
SURVIVAL = 5.0           # a standing set this long before a kill must survive it
# Levels a menu sets, with the colour of the mark that shows them (no "None" or "Neutral":
# their marks look alike and None removes the key).
LEVELS = {1: (196, 28, 28), 2: (255, 165, 0), 4: (173, 216, 230), 5: (76, 70, 229)}
LEVEL_NAMES = {1: "Terrible", 2: "Bad", 4: "LightBlue", 5: "DarkBlue"}
KINDS = ("pilots", "corporations", "alliances")   # the menus' mark after the sync mark: 1, 2, 3
# Switches of the configuration popup (of six) that leave the table's layout as it is.
SWITCHES = {2: "show_ignored", 3: "use_ticker_names"}

failures = []


def fail(message):
    print("FAIL: " + message, flush=True)
    failures.append(message)


def note(message):
    print(message, flush=True)


HULLS = (587, 621, 24702, 11176, 17738, 12005, 22456, 29984, 16227, 626)
FIRST_ID = 2120000001
QUIET = 6.0              # the lookups are idle once the stand-in's log is this still, seconds


def generated_pilots(n):
    """The stand-in's generated data set (--generate N): name -> (corporation, alliance or None),
    as tools/standin/load.cpp builds it."""
    corps, alliances = n // 10 + 1, n // 37 + 1
    out = {}
    for i in range(n):
        c = i % corps
        alliance = None if c % 7 == 6 else f"Generated Alliance {c % alliances + 1:03d}"
        out[f"Pilot {i + 1:05d}"] = (f"Generated Corporation {c + 1:04d}", alliance)
    return out


def generated_name(eve_id):
    return f"Pilot {eve_id - FIRST_ID + 1:05d}"


def generated_hulls(name):
    """The ships a generated pilot flies in its kills."""
    i = int(name.split()[1]) - 1
    return {HULLS[(i + k * 3) % len(HULLS)] for k in range(3)}


def asked_since(log, offset, what):
    """Names of the pilots whose zKillboard `what` (stats, kills, losses) the stand-in's log
    shows asked and answered 200 after byte `offset`."""
    pattern = re.compile(rf" zkill \S+ GET /api/{what}/characterID/(\d+)/\S* 200 ")
    with open(log, encoding="utf-8", errors="replace") as f:
        f.seek(offset)
        return {generated_name(int(m.group(1))) for m in pattern.finditer(f.read())}


def wait_quiet(log, limit):
    """Waits until the stand-in's log has not grown for QUIET seconds: the lookups are idle."""
    deadline = time.monotonic() + limit
    size, still_since = -1, time.monotonic()
    while time.monotonic() < deadline:
        now_size = os.path.getsize(log)
        if now_size != size:
            size, still_since = now_size, time.monotonic()
        elif time.monotonic() - still_since >= QUIET:
            return True
        time.sleep(0.5)
    return False


class Run:
    def __init__(self, args):
        self.args = args
        self.rng = random.Random(args.seed)
        self.pool = generated_pilots(args.pool)
        self.data = os.path.join(args.work, "data")
        os.makedirs(self.data, exist_ok=True)
        os.makedirs(args.artifacts, exist_ok=True)
        check_files.write_conf(os.path.join(self.data, "threat.conf"), WIDTH, HEIGHT, transparent=False, strip=False)
        self.app = None
        self.snapshot = None         # what the files held after the previous kill
        self.pasted = set()          # every name pasted so far
        self.local = []              # the latest paste
        self.history = {}            # this round's (kind, key) -> [(time set, level, verified)]
        self.switched = {}           # this round's setting -> [(time switched, value shown)]
        self.counts = {"rounds": 0, "kills": 0, "kills_during_save": 0, "kills_after_save": 0, "standings_set": 0,
                       "standings_checked": 0,
                       "switches": 0, "switches_checked": 0}
        self.save_kills = {}         # file name -> kills while it was being written

    # --- the program ---------------------------------------------------------------------
    def start(self):
        self.app = App(self.args.vigilor, self.data, self.args.work, self.args.artifacts, prefix="chaos")
        # Start-up removed what killed writers left behind.
        snap = self.check("after start")
        if snap:
            mine = f".tmp-{self.app.proc.pid}-"
            stale = [t for t in snap["temporaries"] if mine not in t]
            if stale:
                fail(f"temporaries of killed writers left after the start: {stale}")

    def check(self, when):
        """The files as the program reads them; the common checks."""
        res = subprocess.run([self.args.store_check, self.data], capture_output=True, text=True)
        try:
            snap = json.loads(res.stdout)
        except ValueError:
            fail(f"{when}: vigilor-store-check said: {res.stdout} {res.stderr}")
            return None
        if res.returncode != 0:
            fail(f"{when}: unreadable files: {snap['files']}")
        if snap["kept_aside"]:
            fail(f"{when}: files kept aside as unreadable: {snap['kept_aside']}")
        return snap

    def kill(self, round_no, order, complete):
        """SIGKILL now or while a save writes; returns the time of the kill."""
        a = self.args
        # timed: at a random moment; force-save: while "Force Save" writes the n-th of the six
        # files; autosave: while a standing's save writes; lookups-save: while the save of
        # what the lookups brought (periodic, or once they stopped) writes one of those files.
        mode = self.rng.choice(["timed", "timed", "force-save", "autosave", "lookups-save"])
        killed_in = kill_time = None
        if mode == "timed":
            time.sleep(self.rng.uniform(0.0, a.max_wait))
        else:
            nth, wait, files = (self.rng.randint(1, 6), 12, ".") if mode == "force-save" else (1, 12, ".")
            if mode == "lookups-save":
                nth, wait = self.rng.randint(1, 2), a.save_wait
                files = "." + self.rng.choice(["pilots.json", "corporation_map.dat", "alliance_map.dat", "ship_map.dat"])
            if mode == "autosave":  # a change now: its save starts a few seconds later
                files = ".standings.json."
            # At once, or a little later: while the bytes are written, flushed or renamed, or after.
            delay = self.rng.choice([0, self.rng.randint(50, 5000)])
            watcher = subprocess.Popen([a.kill_on_save, self.data, str(self.app.proc.pid), str(nth),
                                        str(int(wait * 1000)), files, str(delay)], stdout=subprocess.PIPE, text=True)
            watcher.stdout.readline()  # "watching"
            if mode == "autosave":
                try:
                    self.set_standing(order, complete, round_no)
                except (subprocess.CalledProcessError, SystemExit):
                    if self.app.proc.poll() is None:  # not killed meanwhile: a fault of the driver
                        raise
            if mode == "force-save":
                try:
                    popup = self.config(round_no)
                    if popup:
                        self.app.force_save(*popup)
                except (subprocess.CalledProcessError, SystemExit) as e:
                    if self.app.proc.poll() is None:  # the popup was not found: the kill below is timed
                        note(f"round {round_no}: no Force Save ({e})")
            out = watcher.stdout.read().split()
            if watcher.wait() == 0 and out:
                killed_in = out[0]
                kill_time = float(out[1]) if len(out) > 1 else None  # the watcher's own kill
        at = time.monotonic()
        if self.app.proc.poll() is None:
            self.app.proc.send_signal(signal.SIGKILL)
        self.app.proc.wait()
        self.counts["kills"] += 1
        if killed_in:
            m = re.match(r"^\.(.+)\.tmp-\d+-\d+$", killed_in)
            name = m.group(1) if m else killed_in
            if os.path.exists(os.path.join(self.data, killed_in)):  # the rename had not happened
                self.counts["kills_during_save"] += 1
                self.save_kills[name] = self.save_kills.get(name, 0) + 1
                note(f"round {round_no}: killed while writing {name} ({mode})")
            else:
                self.counts["kills_after_save"] += 1
                note(f"round {round_no}: killed right after writing {name} ({mode})")
        else:
            note(f"round {round_no}: killed ({mode})")
        return kill_time or at

    # --- the table's menus ------------------------------------------------------------------
    def calm(self):
        """Closes a menu or popup a click of a busy moment left open."""
        for _ in range(3):
            if not screen.popup_rect(self.app.shot()):
                return
            sh("xdotool", "key", "Escape")
            self.app.park()
            time.sleep(0.4)

    def config(self, round_no):
        """The configuration popup, tried twice; none when it does not open."""
        for _ in range(2):
            self.calm()
            try:
                return self.app.config()
            except (subprocess.CalledProcessError, SystemExit) as e:
                if self.app.proc.poll() is not None:  # killed meanwhile
                    return None
                note(f"round {round_no}: not yet: {str(e).removeprefix('FAIL: ')}")
        return None

    def set_standing(self, order, complete, now_round):
        """Right-clicks a standing mark of a visible row, picks a level, and records it when
        the mark shows the level's colour."""
        self.calm()
        shot, heads, bands = self.app.table()
        if not heads or not bands:
            return
        rows = min(len([b for b in bands if b[1] + 4 < shot.h]), len(order))  # whole rows only
        if rows == 0:
            return
        j = self.rng.randrange(rows)
        name = order[j]
        corp, alliance = self.pool[name]
        kinds = [0]
        # The corporation and alliance marks stand at fixed places only once those names are known.
        if name in complete and complete[name]["corp_name"]:
            kinds.append(1)
            if alliance and complete[name]["alliance_name"]:
                kinds.append(2)
        kind = self.rng.choice(kinds)
        level = self.rng.choice(sorted(LEVELS))
        key = (KINDS[kind], [name, corp, alliance][kind])
        band = bands[j]
        marks = self.app.marks(shot, heads, band)
        if len(marks) <= kind + 1:
            return
        y = (band[0] + band[1]) // 2
        self.app.click((marks[kind + 1][0] + marks[kind + 1][1]) // 2, y, button=3, settle=0.1)
        rect, seps = self.app.popup(2)
        if not rect:
            sh("xdotool", "key", "Escape")
            self.app.park()
            return
        self.app.click(rect[0] + 40, screen.spread(seps[0], seps[1], 6, level), settle=0.3)
        at = time.monotonic()
        self.app.park()
        time.sleep(0.3)
        self.calm()  # the click may have come before the menu took the pointer
        shot, heads, bands = self.app.table()
        verified = False
        if j < len(bands) and heads:
            b = bands[j]
            m = self.app.marks(shot, heads, b)
            verified = len(m) > kind + 1 and shot.any_in(m[kind + 1][0], b[0] - 2, m[kind + 1][1], b[1] + 2,
                                                         LEVELS[level], 12)
        self.history.setdefault(key, []).append((at, level, verified))
        self.counts["standings_set"] += verified
        note(f"round {now_round}: {key[0]} standing {key[1]!r} -> {LEVEL_NAMES[level]}"
             f"{'' if verified else ' (not seen on the mark)'}")

    def switch_setting(self, round_no):
        """Flips a switch of the configuration popup and records the value its box then shows."""
        index = self.rng.choice(sorted(SWITCHES))
        popup = self.config(round_no)
        if not popup:
            return
        rect, seps = popup
        y = screen.spread(seps[0], seps[1], 6, index)

        def ticked():  # a ticked box holds the blue tick; an empty one is its dark frame throughout
            return self.app.shot().any_in(rect[0] + 4, y - 7, rect[0] + 30, y + 7, (66, 150, 250), 20)

        before = ticked()
        self.app.click(rect[0] + 18, y, settle=0.1)
        at = time.monotonic()
        # A busy program draws the flipped box some frames later; a click it missed leaves
        # the box as it was, and that is what is recorded.
        value = ticked()
        deadline = time.monotonic() + 3
        while value == before and time.monotonic() < deadline and self.app.proc.poll() is None:
            time.sleep(0.1)
            value = ticked()
        self.app.close_config()
        self.switched.setdefault(SWITCHES[index], []).append((at, value))
        self.counts["switches"] += 1
        note(f"round {round_no}: {SWITCHES[index]} switched to {value}")

    # --- checks after a kill -------------------------------------------------------------
    def compare(self, round_no, snap, killed_at):
        prev = self.snapshot
        if prev:
            lost = set(prev.get("pilots", {})) - set(snap.get("pilots", {}))
            if lost:
                fail(f"round {round_no}: pilots lost: {sorted(lost)[:10]} ({len(lost)})")
            for name, p in prev.get("pilots", {}).items():
                q = snap.get("pilots", {}).get(name)
                if not q:
                    continue
                for k in ("eve_id", "corp_id", "corp_name", "alliance_id", "alliance_name", "kills", "losses"):
                    if p[k] not in (None, 0) and q[k] != p[k]:
                        fail(f"round {round_no}: {name}: {k} was {p[k]!r}, now {q[k]!r}")
                if p["syncd"] and not q["syncd"]:
                    fail(f"round {round_no}: {name} was synchronised, now is not")
            for key, value in (prev.get("settings") or {}).items():
                got = (snap.get("settings") or {}).get(key)
                if got != value and key not in self.switched:
                    fail(f"round {round_no}: setting {key} changed by itself: {value} -> {got}")
            for kind in KINDS:
                before = prev.get("standings", {}).get(kind, {})
                after = snap.get("standings", {}).get(kind, {})
                for key, value in before.items():
                    if key not in after:
                        fail(f"round {round_no}: {kind} standing {key!r} lost")
                    elif after[key] != value and (kind, key) not in self.history:
                        fail(f"round {round_no}: {kind} standing {key!r} changed by itself: {value} -> {after[key]}")
            for cache in ("corporations", "alliances", "ships"):
                lost = set(prev.get(cache, [])) - set(snap.get(cache, []))
                if lost:
                    fail(f"round {round_no}: {cache} cache lost {sorted(lost)[:10]}")
        # The standings set this round: one set long enough before the kill must be on disk (or a
        # later one); sets all made within SURVIVAL of the kill may be lost with it.
        for (kind, key), sets in self.history.items():
            before = (prev or {}).get("standings", {}).get(kind, {}).get(key)
            got = snap.get("standings", {}).get(kind, {}).get(key)
            old = [s for s in sets if s[0] < killed_at - SURVIVAL and s[2]]
            if old:
                allowed = [[LEVEL_NAMES[s[1]], "Visible"] for s in sets if s[0] >= old[-1][0]]
                self.counts["standings_checked"] += 1
            else:
                allowed = [[LEVEL_NAMES[s[1]], "Visible"] for s in sets] + [before]
            # The table reads a pilot's own standing from the pilot's record: it must agree.
            if kind == "pilots" and old:
                record = snap.get("pilots", {}).get(key, {"personal": "no record"})
                if record["personal"] != got:
                    fail(f"round {round_no}: {key!r} has the personal standing {record['personal']} in pilots.json, "
                         f"{got} in standings.json")
            if got not in allowed:
                age = f"set {killed_at - old[-1][0]:.1f} s before the kill as {LEVEL_NAMES[old[-1][1]]}" if old else \
                    "set shortly before the kill"
                fail(f"round {round_no}: {kind} standing {key!r} {age} reads {got}, wanted one of {allowed}")
        self.history = {}
        # Likewise the switches flipped this round.
        for key, sets in self.switched.items():
            before = ((prev or {}).get("settings") or {}).get(key)
            got = (snap.get("settings") or {}).get(key)
            old = [s for s in sets if s[0] < killed_at - SURVIVAL]
            allowed = [s[1] for s in sets if s[0] >= old[-1][0]] if old else [s[1] for s in sets] + [before]
            self.counts["switches_checked"] += bool(old)
            if got not in allowed:
                fail(f"round {round_no}: setting {key} reads {got}, wanted one of {allowed}")
        self.switched = {}

    # --- the rounds ------------------------------------------------------------------------
    def round(self, r):
        a = self.args
        if self.app is None or self.app.proc.poll() is not None:
            self.start()
        # A Local keeps part of the previous one (pilots stay in a system) and adds others.
        size = min(self.rng.randint(a.min_local, a.max_local), len(self.pool))
        stay = self.rng.sample(self.local, min(len(self.local), int(size * self.rng.uniform(0.3, 0.8))))
        others = sorted(set(self.pool) - set(stay))
        names = stay + self.rng.sample(others, size - len(stay))
        self.rng.shuffle(names)
        self.local = names
        self.pasted.update(names)
        order = sorted(names, key=lambda n: n.lower().encode())
        note(f"round {r}: pasting {len(names)} pilots")
        self.app.paste("\r\n".join(names) + "\r\n", len(names), shown=lambda bands: len(bands) >= min(len(names), 8))
        complete = (self.snapshot or {}).get("pilots", {})
        time.sleep(self.rng.uniform(0.5, a.max_wait / 2))
        for _ in range(self.rng.randint(1, 3)):
            if self.rng.random() < 0.25:
                self.switch_setting(r)
            else:
                self.set_standing(order, complete, r)
            time.sleep(self.rng.uniform(0.2, a.max_wait / 2))
        self.app.shot(f"round-{r % 10}")  # the last ten rounds' tables before their kills
        killed_at = self.kill(r, order, complete)
        snap = self.check(f"round {r}")
        if snap:
            self.compare(r, snap, killed_at)
            self.snapshot = snap
        self.counts["rounds"] += 1

    def finish(self):
        """Faults off, every pilot pasted again, a normal close: every pilot completes."""
        a = self.args
        os.kill(a.standin_pid, signal.SIGUSR1)
        # The program is not running: every request from here on meets no fault.
        calm_from = os.path.getsize(a.standin_log)
        note("faults stopped; pasting every pilot again")
        self.start()
        names = sorted(self.pasted)
        self.app.paste("\r\n".join(names) + "\r\n", len(names), shown=lambda bands: len(bands) >= min(len(names), 8))
        done = lambda p: p.get("syncd") and p.get("corp_name") and p.get("kills") is not None  # noqa: E731
        timeout = a.final_timeout or 60 + 0.8 * len(names)  # zKillboard takes about ten requests a second
        for attempt in range(2):
            self.calm()
            try:
                waiting = self.app.wait_synced(names, timeout=timeout, done=done)
                break
            except SystemExit as e:  # the popup did not open at a busy moment
                if attempt:
                    raise
                note(str(e))
        # The last step of a refresh, the kill list and its killmails, comes last in the
        # queue: every pilot refreshed since the faults stopped must show the ships it flies.
        # A pilot still fresh from a faulty round keeps what it had, as a failed lookup leaves it.
        if not wait_quiet(a.standin_log, timeout):
            fail(f"the lookups were still asking {timeout:.0f} s after the final paste")
        refreshed = asked_since(a.standin_log, calm_from, "stats") & set(names)
        with_ships = lambda p: bool(p.get("recent_ships")) or p.get("name") not in refreshed  # noqa: E731
        self.calm()
        self.app.wait_synced(sorted(refreshed), timeout=20, done=lambda p: done(p) and with_ships(p))
        self.app.shot("final")
        sh(a.wm_close, self.app.wid)
        try:
            rc = self.app.proc.wait(timeout=30)
        except subprocess.TimeoutExpired:
            self.app.proc.kill()
            rc = "timeout"
        if rc != 0:
            fail(f"normal close: exit status {rc}, wanted 0")
        snap = self.check("after the close")
        if not snap:
            return
        self.compare("final", snap, time.monotonic())
        pilots = snap.get("pilots", {})
        incomplete = [n for n in names if not (n in pilots and pilots[n]["syncd"] and pilots[n]["corp_name"]
                                               and pilots[n]["kills"] is not None)]
        if waiting or incomplete:
            fail(f"{len(incomplete)} of {len(names)} pilots incomplete after the faults stopped: {incomplete[:10]}")
        else:
            note(f"all {len(names)} pilots complete after the faults stopped")
        self.check_ships(refreshed, calm_from)
        wrong = [n for n in names if n in pilots and pilots[n]["corp_name"] != self.pool[n][0]]
        if wrong:
            fail(f"pilots with a wrong corporation: {wrong[:10]}")
        if snap["temporaries"]:
            fail(f"temporaries left after a normal close: {snap['temporaries']}")

    def check_ships(self, refreshed, calm_from):
        """Every pilot refreshed after the faults stopped shows ships, all of them hulls it flies."""
        a = self.args
        records = check_files.load_pilots(os.path.join(self.data, "pilots.json"))
        kill_lists = asked_since(a.standin_log, calm_from, "kills")
        empty = sorted(n for n in refreshed if not records.get(n, {}).get("recent_ships"))
        if empty:
            unasked = [n for n in empty if n not in kill_lists]
            fail(f"{len(empty)} of {len(refreshed)} pilots refreshed after the faults stopped show no ships "
                 f"({len(unasked)} of them without their kill list asked): {empty[:10]}")
        strange = sorted(n for n in refreshed if n in records
                         and {s["eve_id"] for s in records[n].get("recent_ships") or []} - generated_hulls(n))
        if strange:
            fail(f"pilots showing ships they never flew: {strange[:10]}")
        if not empty and not strange:
            note(f"all {len(refreshed)} pilots refreshed after the faults stopped show their ships "
                 f"({len(kill_lists)} kill lists asked)")


def main():
    p = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    p.add_argument("--vigilor", required=True)
    p.add_argument("--store-check", required=True)
    p.add_argument("--kill-on-save", required=True)
    p.add_argument("--wm-close", required=True)
    p.add_argument("--standin-pid", type=int, required=True)
    p.add_argument("--standin-log", required=True, help="the stand-in's request log (--log)")
    p.add_argument("--work", required=True)
    p.add_argument("--artifacts", required=True)
    p.add_argument("--seed", type=int, required=True)
    p.add_argument("--rounds", type=int, default=3)
    p.add_argument("--pool", type=int, default=1500, help="pilots the stand-in generated (--generate)")
    p.add_argument("--min-local", type=int, default=50)
    p.add_argument("--max-local", type=int, default=600)
    p.add_argument("--max-wait", type=float, default=8.0, help="longest pause before a timed kill, seconds")
    p.add_argument("--save-wait", type=float, default=30.0,
                   help="longest wait for the save of the lookups' results before a kill, seconds")
    p.add_argument("--final-timeout", type=float, default=0.0,
                   help="longest wait for every pilot to complete at the end (0: by the number of pilots)")
    a = p.parse_args()
    note(f"chaos seed {a.seed}, {a.rounds} rounds, Locals of {a.min_local} to {a.max_local} of {a.pool} pilots")
    run = Run(a)
    try:
        for r in range(1, a.rounds + 1):
            run.round(r)
        run.finish()
    except SystemExit as e:
        fail(str(e))
    except Exception:  # a fault of the driver itself: shown, and the run fails
        traceback.print_exc()
        fail("the driver stopped")
    c = run.counts
    note(f"chaos figures: rounds={c['rounds']} kills={c['kills']} kills_during_save={c['kills_during_save']} "
         f"kills_right_after_save={c['kills_after_save']} "
         f"({', '.join(f'{k}={v}' for k, v in sorted(run.save_kills.items()))}) standings_set={c['standings_set']} "
         f"standing_checks={c['standings_checked']} switches={c['switches']} switch_checks={c['switches_checked']} "
         f"pilots={len(run.pasted)}")
    print("PASS" if not failures else f"{len(failures)} failure(s)", flush=True)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
