#!/usr/bin/env python3
"""Writes a pilots.json of COUNT synchronised pilots, all looked up just now (so a run of the
program asks nothing of the services): "Pilot 000001" onwards, in 500 corporations and 50
alliances. Usage: fresh_pilots.py PATH COUNT"""
import json
import sys
import time


def write(path, count):
    stamp = {"secs_since_epoch": int(time.time()), "nanos_since_epoch": 0}
    pilots = [{"name": f"Pilot {i:06d}", "eve_id": 2200000000 + i, "corp_id": 98000000 + i % 500,
               "corp_ticker": f"C{i % 500}", "corp_name": f"Corporation {i % 500}",
               "alliance_name": f"Alliance {i % 50}", "alliance_ticker": f"A{i % 50}",
               "alliance_id": 99000000 + i % 50, "syncd": True, "last_sync": stamp,
               "is_cyno": i % 97 == 0, "kills": i % 1000, "losses": i % 300, "danger_ratio": i % 101,
               "last_seen": stamp, "last_seen_old": None, "standing": None, "gang_size": i % 20,
               "gang_ratio": i % 100,
               "recent_ships": [{"eve_id": 587, "name": "Rifter"}, {"eve_id": 11176, "name": "Crow"}]}
              for i in range(1, count + 1)]
    with open(path, "w") as out:
        out.write(json.dumps(pilots, indent=2))


if __name__ == "__main__":
    write(sys.argv[1], int(sys.argv[2]))
