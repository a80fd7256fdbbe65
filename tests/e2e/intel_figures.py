"""The intel channels' figures, for intel_figures.sh (which explains them); run by hand, never
by CTest. Needs the X server and, for `latency`, dunst on the session bus.
Usage: intel_figures.py latency VIGILOR WORK MAP ROUNDS
       intel_figures.py idle VIGILOR WORK MAP SECONDS
       intel_figures.py startup VIGILOR WORK MAP RUNS"""
import ctypes
import os
import random
import re
import statistics
import subprocess
import sys
import threading
import time

import chat_logs
import check_files

HOME = "1DQ1-A"
REPORTER = "Arden Voss"
WIDTH, HEIGHT = 720, 300
# The channels of the start-up's folder; sorted as the reader takes the logs at start,
# "Vale.Intel" comes last.
CHANNELS = ["Alliance", "Corp", "Delve.Intel", "Fleet", "Local", "Militia", "Rookie Help", "Vale.Intel"]
TOOLBAR_BUTTON = bytes((138, 98, 64))  # the buttons' frame (64, 98, 138) as the root's pixels hold it


def read(channels):
    """The channels whose logs the reader opens: Local and those holding "intel"."""
    return [c for c in channels if c == "Local" or "intel" in c.lower()]


def near_system(map_path):
    """A system 2 jumps from HOME: reports there alert (5 jumps by default)."""
    star = chat_logs.StarMap(map_path)
    return chat_logs.at_jumps(star.jumps_from(HOME), 2)[0]


def data_dir(path, intel, logs):
    os.makedirs(path)
    check_files.write_conf(os.path.join(path, "threat.conf"), WIDTH, HEIGHT, transparent=False,
                           intel={"watch_intel": intel, "chat_logs_dir": logs, "show_intel": True})
    return path


def program(vigilor, data):
    """The program in the data directory, in a network namespace of its own (nothing here asks
    for a pilot); unshare execs it, so the pid is the program's."""
    return subprocess.Popen(["unshare", "-rn", vigilor], cwd=data, stdout=subprocess.DEVNULL,
                            stderr=subprocess.DEVNULL)


def stop(proc):
    proc.terminate()  # a stop signal: the program closes as at a close of its window
    try:
        proc.wait(timeout=15)
    except subprocess.TimeoutExpired:
        proc.kill()
        proc.wait()


def wait_window(timeout=60):
    deadline = time.time() + timeout
    while time.time() < deadline:
        out = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", r"^Vigilor v"],
                             capture_output=True, text=True).stdout.split()
        if out:
            return out[0]
        time.sleep(0.05)
    raise SystemExit("the window did not appear")


def cpu_ms(pid):
    fields = open(f"/proc/{pid}/stat").read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) * 1000 // os.sysconf("SC_CLK_TCK")  # utime + stime


def filler(size, t):
    """About `size` bytes of Local chatter, every line stamped `t`."""
    authors = [f"Capsuleer {n:03}" for n in range(60)]
    texts = ["o7", "anyone selling a Sabre?", "fleet forming in 1DQ, x up", "gf all", "lol",
             "who has the cyno?", "reship and undock", "any blues around?", "bubble on the gate", "afk"]
    lines, total, n = [], 0, 0
    while total < size:
        line = chat_logs.message(t, authors[n % len(authors)], texts[n % len(texts)])
        lines.append(line)
        total += len(line)
        n += 1
    return b"".join(lines)


def fill_folder(folder, characters, channels, total, size, now, near):
    """`total` logs: sessions of each channel and character, the newest started three hours
    ago and written until a minute ago (the logs the reader follows), the others one day apart
    before, last written 25 hours ago and earlier (left alone). Each holds about `size` bytes
    of chatter from two hours ago; a Local log says where its character is first (so that at
    start the reader looks back through the whole log for it), and each newest Vale.Intel log
    ends with a report from a minute before the start."""
    os.makedirs(folder)
    chatter = filler(size, now - 7200)
    made = 0
    for s in range(total):
        for c in range(characters):
            for channel in channels:
                if made == total:
                    return
                started = now - 10800 - s * 86400
                log = chat_logs.ChatLog(folder, channel, f"Mark Ashford {c}", 2112345600 + c, started)
                if channel == "Local":
                    log.moved(HOME, started + 5)
                log.write(chatter)
                if s == 0 and channel == "Vale.Intel":
                    log.say(REPORTER, f"{near} +{c + 1}", now - 60)
                log.written_at(now - 60 if s == 0 else started + 600)
                made += 1


class Monitor:
    """dbus-monitor on the session bus, for the notification service's Notify calls: the time it
    saw each (its own stamp), by the number of the report the body quotes (`> SYSTEM +N`)."""

    def __init__(self):
        self.proc = subprocess.Popen(["dbus-monitor", "--session",
                                      "type='method_call',interface='org.freedesktop.Notifications',member='Notify'"],
                                     stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True, bufsize=1)
        self.seen, self.call = {}, None
        threading.Thread(target=self.read, daemon=True).start()

    def read(self):
        for line in self.proc.stdout:
            m = re.match(r"method call time=(\d+\.\d+) .*member=Notify", line)
            if m:
                self.call = float(m.group(1))
                continue
            m = re.search(r"(?:&gt;|>) \S+ \+(\d+)", line)
            if m and self.call is not None:
                self.seen.setdefault(int(m.group(1)), self.call)

    def wait(self, number, timeout=5.0):
        deadline = time.time() + timeout
        while time.time() < deadline and number not in self.seen:
            time.sleep(0.005)
        return self.seen.get(number)

    def stop(self):
        self.proc.terminate()
        self.proc.wait()


def latency(vigilor, work, map_path, rounds):
    near = near_system(map_path)
    logs = os.path.join(work, "latency-logs")
    os.makedirs(logs)
    now = time.time()
    local = chat_logs.ChatLog(logs, "Local", "Mark Ashford", 2112345678, now - 7200)
    local.moved(HOME, now - 7190)
    intel = chat_logs.ChatLog(logs, "Delve.Intel", "Mark Ashford", 2112345678, now - 600)
    monitor = Monitor()
    proc = program(vigilor, data_dir(os.path.join(work, "latency"), True, logs))
    try:
        wait_window()
        time.sleep(3)  # the read back at start, and the first frames
        samples = []
        log = open(intel.path, "ab", buffering=0)  # kept open, as the game keeps its logs: one write a line
        for n in range(1, rounds + 1):
            line = chat_logs.message(time.time(), REPORTER, f"{near} +{n}")  # no pilot named: no wait for ESI
            written = time.time()
            log.write(line)
            sent = monitor.wait(n)
            if sent is None:
                print(f"report {n}: no notification within 5 s")
            else:
                samples.append((sent - written) * 1000)
            time.sleep(random.uniform(0.4, 0.9))  # at no fixed place in the once-a-second idle frame
        log.close()
    finally:
        stop(proc)
        monitor.stop()
    if samples:
        print(f"appended line to Notify call: median {statistics.median(samples):.1f} ms over {len(samples)} reports "
              f"(min {min(samples):.1f}, max {max(samples):.1f})")


def idle(vigilor, work, map_path, seconds):
    logs = os.path.join(work, "idle-logs")
    channels = ["Corp", "Delve.Intel", "Local", "Vale.Intel"]
    fill_folder(logs, 2, channels, 200, 64 * 1024, time.time(), near_system(map_path))
    print(f"{len(os.listdir(logs))} logs of 64 KiB in the folder, the {2 * len(read(channels))} newest of Local and "
          "the intel channels followed")
    for intel in (True, False):
        proc = program(vigilor, data_dir(os.path.join(work, f"idle-{intel}"), intel, logs))
        try:
            wait_window()
            time.sleep(5)  # start-up, the read back and the first frames
            before = cpu_ms(proc.pid)
            time.sleep(seconds)
            used = cpu_ms(proc.pid) - before
        finally:
            stop(proc)
        print(f"watch_intel {str(intel).lower()}: {used} ms of processor time in {seconds} s")


class XImage(ctypes.Structure):
    _fields_ = [("width", ctypes.c_int), ("height", ctypes.c_int), ("xoffset", ctypes.c_int),
                ("format", ctypes.c_int), ("data", ctypes.c_void_p), ("byte_order", ctypes.c_int),
                ("bitmap_unit", ctypes.c_int), ("bitmap_bit_order", ctypes.c_int), ("bitmap_pad", ctypes.c_int),
                ("depth", ctypes.c_int), ("bytes_per_line", ctypes.c_int), ("bits_per_pixel", ctypes.c_int)]


class Root:
    """The root window's pixels (as the compositor shows the windows), read through Xlib: a
    capture of a small area costs well under a millisecond, where `import` takes 100 ms."""

    def __init__(self):
        x11 = ctypes.CDLL("libX11.so.6")
        x11.XOpenDisplay.restype = ctypes.c_void_p
        x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
        x11.XDefaultRootWindow.restype = ctypes.c_ulong
        x11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
        x11.XGetImage.restype = ctypes.POINTER(XImage)
        x11.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int, ctypes.c_uint,
                                  ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
        x11.XDestroyImage.argtypes = [ctypes.POINTER(XImage)]
        self.x11 = x11
        self.display = x11.XOpenDisplay(None)
        if not self.display:
            raise SystemExit("cannot open the display")
        self.root = x11.XDefaultRootWindow(self.display)

    def grab(self, x, y, w, h):
        """BGRX bytes, row after row (a 24-bit screen: 32 bits a pixel)."""
        image = self.x11.XGetImage(self.display, self.root, x, y, w, h, 0xFFFFFFFF, 2)  # ZPixmap
        if not image:
            return b""
        data = ctypes.string_at(image.contents.data, image.contents.bytes_per_line * h)
        self.x11.XDestroyImage(image)
        return data


def toolbar_drawn(pixels):
    """The About button's frame: 15 pixels of its colour in a row."""
    run = 0
    for i in range(0, len(pixels) - 3, 4):
        run = run + 1 if pixels[i:i + 3] == TOOLBAR_BUTTON else 0
        if run >= 15:
            return True
    return False


RED = re.compile(rb"[\x20-\x78][\x20-\x78][\xc0-\xff].", re.S)  # B, G low, R high: a fresh sighting


def sighting_drawn(pixels):
    return any(m.start() % 4 == 0 and abs(pixels[m.start()] - pixels[m.start() + 1]) < 20
               for m in RED.finditer(pixels))


def startup(vigilor, work, map_path, runs):
    logs = os.path.join(work, "startup-logs")
    t = time.time()
    fill_folder(logs, 5, CHANNELS, 200, 10 << 20, time.time(), near_system(map_path))
    files = os.listdir(logs)
    size = sum(os.path.getsize(os.path.join(logs, f)) for f in files) >> 20
    print(f"{len(files)} logs of 10 MiB ({size} MiB, written in {time.time() - t:.0f} s, in the page cache), "
          f"{5 * len(read(CHANNELS))} of them followed (Local and the intel channels; the others are never "
          "opened); each Local log says where its character is at its start")
    root = Root()
    # Where the window appears (the same for every run): from a first run, not counted.
    proc = program(vigilor, data_dir(os.path.join(work, "startup-first"), False, logs))
    try:
        wid = wait_window()
        time.sleep(1)
        geo = dict(line.split("=") for line in
                   subprocess.run(["xdotool", "getwindowgeometry", "--shell", wid], capture_output=True,
                                  text=True).stdout.split())
    finally:
        stop(proc)
    x, y = int(geo["X"]), int(geo["Y"])
    first, listed = {True: [], False: []}, []
    for n in range(runs):
        for intel in (True, False):
            time.sleep(1)
            data = data_dir(os.path.join(work, f"startup-{intel}-{n}"), intel, logs)
            began = time.monotonic()
            proc = program(vigilor, data)
            try:
                while not toolbar_drawn(root.grab(x, y + 1, 120, 1)):
                    if time.monotonic() - began > 60:
                        raise SystemExit("no first frame within 60 s")
                    time.sleep(0.002)
                first[intel].append((time.monotonic() - began) * 1000)
                while intel and not sighting_drawn(root.grab(x, y + 22, 160, 200)):
                    if time.monotonic() - began > 120:
                        raise SystemExit("the report read back at start was not shown within 120 s")
                    time.sleep(0.01)
                if intel:
                    listed.append((time.monotonic() - began) * 1000)
            finally:
                stop(proc)
    for intel in (False, True):
        times = ", ".join(f"{v:.0f}" for v in first[intel])
        print(f"first frame, watch_intel {str(intel).lower()}: median {statistics.median(first[intel]):.0f} ms "
              f"({times})")
    print(f"the intel list showing the report read back at start: median {statistics.median(listed):.0f} ms "
          f"({', '.join(f'{v:.0f}' for v in listed)})")


if __name__ == "__main__":
    what, vigilor, work, map_path, count = sys.argv[1:6]
    {"latency": latency, "idle": idle, "startup": startup}[what](vigilor, work, map_path, int(count))
