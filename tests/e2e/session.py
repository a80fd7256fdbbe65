"""What the runs of the program with a notification daemon share: the checks' verdicts, the
programs started (every one stopped at the end, whatever happened), the close through the
window manager, and the notifications dunst received on the private session bus the caller
made (dunst_session.sh)."""
import html
import json
import os
import subprocess
import time

from window import App, sh


def notifications():
    """What dunst received so far, oldest first, as (id, summary, body); the body as it reads
    (the program escapes <, > and & for a daemon that reads markup in it, as dunst does)."""
    subprocess.run(["dunstctl", "close-all"], check=False)
    time.sleep(0.2)
    out = subprocess.run(["dunstctl", "history"], capture_output=True, text=True).stdout
    got = [(n["id"]["data"], n["summary"]["data"], html.unescape(n["body"]["data"]))
           for n in json.loads(out)["data"][0]]
    return sorted(got)


def new_notifications(seen, wanted=1, timeout=7.0, settle=1.0):
    """The notifications whose ids are not in `seen`, once `wanted` of them came (or `timeout`
    seconds passed), and `settle` seconds more for any that should not have come; with the
    time they were first seen (None when fewer came)."""
    deadline, when = time.time() + timeout, None
    while time.time() < deadline:
        if len([n for n in notifications() if n[0] not in seen]) >= wanted:
            when = time.time()
            break
        time.sleep(0.2)
    time.sleep(settle)
    return [n for n in notifications() if n[0] not in seen], when


def lookups_settled(work, quiet=1.0, timeout=30.0):
    """Waits until the stand-in (its log in `work`, as start_standin writes it) has had no
    request for `quiet` seconds: the lookups are done, so an alert waiting for its pilots'
    affiliations is due by then and was sent or dropped at the next frame."""
    log, deadline = os.path.join(work, "standin.log"), time.time() + timeout
    size, since = -1, time.time()
    while time.time() < deadline:
        now = os.path.getsize(log) if os.path.exists(log) else 0
        if now != size:
            size, since = now, time.time()
        elif time.time() - since >= quiet:
            return
        time.sleep(0.1)
    print("note: the stand-in was still busy with the lookups", flush=True)


class Run:
    def __init__(self, vigilor, wm_close, work, artifacts):
        self.vigilor, self.wm_close, self.work, self.artifacts = vigilor, wm_close, work, artifacts
        self.failures, self.started = [], []

    def start(self, data, prefix):
        app = App(self.vigilor, data, self.work, self.artifacts, prefix=prefix)
        self.started.append(app.proc)
        app.park()
        return app

    def fail(self, message):
        print("FAIL: " + message, flush=True)
        self.failures.append(message)

    def ok(self, message):
        print("ok: " + message, flush=True)

    def close(self, app, what):
        sh(self.wm_close, app.wid)
        try:
            rc = app.proc.wait(timeout=15)
        except subprocess.TimeoutExpired:
            app.proc.kill()
            rc = "timeout"
        if rc != 0:
            self.fail(f"{what}: exit status {rc} at the close, wanted 0")

    def main(self, body):
        """Runs `body`; returns the exit status: 0 when every check passed."""
        try:
            body()
        except SystemExit as stop:  # a window step that cannot go on: no program is left running
            self.fail(str(stop))
        finally:
            for proc in self.started:
                if proc.poll() is None:
                    proc.kill()
                    proc.wait()
        if self.failures:
            print(f"{len(self.failures)} failure(s)")
            return 1
        print("all checks passed")
        return 0
