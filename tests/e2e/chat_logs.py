"""The game's chat logs as the game writes them, for the runs of the program: UTF-16 LE, a
byte-order mark at the start of the file and of each line, CRLF line ends, a header between two
rules of dashes, then `[ YYYY.MM.DD HH:MM:SS ] Author > text` stamped in UTC. And the star map
the program carries (assets/map/systems.tsv), for the jumps between systems."""
import os
import time
from collections import deque

RULE = "-" * 63
GAME = "EVE System"  # the author of the game's own lines


def stamp(t):
    return time.strftime("%Y.%m.%d %H:%M:%S", time.gmtime(t))


def line(text):
    """One line as the game writes it: mark, text, CRLF."""
    return ("\ufeff" + text + "\r\n").encode("utf-16-le")


def header(channel_id, channel_name, listener, started):
    """The file's first mark and the header block."""
    return b"".join(line(text) for text in (
        "", RULE, f"  Channel ID:      {channel_id}", f"  Channel Name:    {channel_name}",
        f"  Listener:        {listener}", f"  Session started: {stamp(started)}", RULE))


def message(t, author, text):
    return line(f"[ {stamp(t)} ] {author} > {text}")


class ChatLog:
    """One channel's log of one character's session in `folder`, named as the game names it:
    `<channel>_<YYYYMMDD>_<HHMMSS>_<character id>.txt`, the session's start in UTC."""

    def __init__(self, folder, channel, listener, character_id, started, channel_id=None):
        name = f"{channel}_{time.strftime('%Y%m%d_%H%M%S', time.gmtime(started))}_{character_id}.txt"
        self.path = os.path.join(folder, name)
        self.channel = channel
        with open(self.path, "wb") as f:
            f.write(header(channel_id or ("local" if channel == "Local" else "-69231741"), channel, listener,
                           started))

    def write(self, data):
        with open(self.path, "ab") as f:
            f.write(data)

    def say(self, author, text, t=None):
        """Appends one message (stamped now unless `t` is given); returns when it was written."""
        self.write(message(time.time() if t is None else t, author, text))
        return time.time()

    def moved(self, system, t=None):
        """The Local log's line at a login or jump: the character is in `system` now."""
        return self.say(GAME, f"Channel changed to Local : {system}*", t)

    def written_at(self, t):
        os.utime(self.path, (t, t))


class StarMap:
    """The systems by name and their gates, from the map file the program embeds."""

    def __init__(self, path):
        self.names, self.gates = {}, {}
        with open(path, encoding="utf-8") as f:
            for row in f:
                fields = row.rstrip("\n").split("\t")
                if row.startswith("#") or len(fields) != 7:
                    continue  # comments and the regions' lines
                system = int(fields[0])
                self.names[system] = fields[1]
                self.gates[system] = [int(n) for n in fields[6].split(",") if n]
        self.ids = {name: system for system, name in self.names.items()}

    def jumps_from(self, name):
        """The fewest jumps from `name` to every system it reaches, by name."""
        start = self.ids[name]
        jumps, queue = {start: 0}, deque([start])
        while queue:
            here = queue.popleft()
            for there in self.gates[here]:
                if there not in jumps:
                    jumps[there] = jumps[here] + 1
                    queue.append(there)
        return {self.names[s]: n for s, n in jumps.items()}

    def neighbours(self, name):
        return sorted(self.names[s] for s in self.gates[self.ids[name]])


def at_jumps(jumps, count):
    """The systems `count` jumps away in a jumps_from answer, by name."""
    return sorted(name for name, n in jumps.items() if n == count)
