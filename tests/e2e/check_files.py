"""The six data files after a run against the stand-in's realistic data set: their exact
written forms (pretty or compact, key order, numeric id order) and what they must hold."""
import json
import os

CONF_KEYS = ["start_position", "width", "height", "on_top", "transparent", "allow_zkill", "allow_local_db",
             "sound_alerts", "multi_threaded", "show_ignored", "use_ticker_names", "column_state",
             "column_efficiency", "column_kills", "column_losses", "column_ships", "column_gang",
             "column_seen", "column_corp", "column_alliance", "arrivals_first", "show_local_strip",
             "column_faction", "watch_clipboard", "alert_on", "watch_intel", "chat_logs_dir", "intel_channels",
             "intel_alert_jumps", "show_intel", "show_map", "map_jumps"]
PILOT_KEYS = ["name", "eve_id", "corp_id", "corp_ticker", "corp_name", "alliance_name", "alliance_ticker",
              "alliance_id", "syncd", "last_sync", "is_cyno", "kills", "losses", "danger_ratio", "last_seen",
              "last_seen_old", "standing", "gang_size", "gang_ratio", "recent_ships"]
LABEL_KEYS = ["cyno", "fc", "bait", "ganker_count", "awox_count", "ships_90_days", "sec_status",
              "faction_id"]  # when known
UNKNOWN_TYPES = {99001234, 99005555}   # types the stand-in's ESI answers 404 for


def conf_text(width, height, transparent, start=(10, 20), strip=True, watch=False, alert_on="hostile", intel=None):
    """threat.conf as the program writes it; `intel` sets the intel and map keys (watch_intel,
    chat_logs_dir, intel_channels, intel_alert_jumps, show_intel, show_map, map_jumps) it names."""
    values = {k: True for k in CONF_KEYS}
    values.update(width=width, height=height, transparent=transparent, show_ignored=False, arrivals_first=False,
                  show_local_strip=strip, watch_clipboard=watch, alert_on=alert_on, watch_intel=False,
                  chat_logs_dir="", intel_channels=[], intel_alert_jumps=5, show_map=False, map_jumps=5)
    values.update(intel or {})
    lines = ['  "start_position": [', f"    {start[0]},", f"    {start[1]}", "  ],"]
    for k in CONF_KEYS[1:]:
        v = values[k]
        lines.append(f'  "{k}": {json.dumps(v)},')
    lines[-1] = lines[-1][:-1]
    return "{\n" + "\n".join(lines) + "\n}"


def write_conf(path, width, height, transparent, strip=True, watch=False, alert_on="hostile", intel=None):
    with open(path, "w") as f:
        f.write(conf_text(width, height, transparent, strip=strip, watch=watch, alert_on=alert_on, intel=intel))


def pairs(text):
    """JSON with every object as a list of (key, value) pairs, to see key order."""
    return json.loads(text, object_pairs_hook=list)


def load_pilots(path):
    try:
        with open(path, encoding="utf-8") as f:
            return {p["name"]: p for p in json.load(f)}
    except (OSError, ValueError, KeyError, TypeError):
        return {}


def read(data_dir, name):
    with open(os.path.join(data_dir, name), encoding="utf-8") as f:
        return f.read()


def check_pretty(name, text, problems):
    if text != json.dumps(json.loads(text), indent=2, ensure_ascii=False):
        problems.append(f"{name} is not in the two-space pretty form")


def check_compact_map(name, text, problems):
    if text != json.dumps(json.loads(text), separators=(",", ":"), ensure_ascii=False):
        problems.append(f"{name} is not compact")
    keys = [int(k) for k, _ in pairs(text)]
    if keys != sorted(keys):
        problems.append(f"{name}: ids not in numeric order: {keys}")
    return {int(k): v for k, v in json.loads(text).items()}


def expected_labels(src):
    """The labels and security status the stand-in gives this pilot, as pilots.json keeps them
    (malformed labels are skipped, never stored)."""
    want = {k: None for k in LABEL_KEYS if k != "ships_90_days"}  # the ships are checked apart
    want["sec_status"] = float(src.get("sec_status", 0.0))
    want["faction_id"] = src.get("faction", 0)  # ESI's affiliation, over the statistics' lagging word
    if src.get("malformed_labels") or not src.get("counters", True):
        return want
    level = lambda n, medium, high: "high" if n >= high else "medium" if n >= medium else "low"  # noqa: E731
    if src.get("cyno_losses"):
        n = src["cyno_losses"]
        want["cyno"] = {"count": n, "standard": n - n // 3, "covert": n // 3, "industrial": 0}
    if src.get("fc_score", 0) >= 35:
        want["fc"] = {"level": level(src["fc_score"], 50, 70), "score": src["fc_score"]}
    if src.get("bait_count", 0) >= 4:
        want["bait"] = {"level": level(src["bait_count"], 7, 12), "count": src["bait_count"]}
    if src.get("ganker_count", 0) >= 10:
        want["ganker_count"] = src["ganker_count"]
    if src.get("awox_count", 0) > 0:
        want["awox_count"] = src["awox_count"]
    return want


def check_all(data_dir, dataset, pasted, synced, want):
    problems = []
    text = read(data_dir, "threat.conf")
    if text != conf_text(want["width"], want["height"], want["transparent"]):
        problems.append(f"threat.conf differs from the expected text:\n{text}")

    corps = {c["id"]: c for c in dataset["corporations"]}
    alliances = {a["id"]: a for a in dataset["alliances"]}
    by_name = {p["name"]: p for p in dataset["pilots"]}

    text = read(data_dir, "pilots.json")
    check_pretty("pilots.json", text, problems)
    stored = json.loads(text)
    names = [p["name"] for p in stored]
    if names != sorted(names, key=lambda n: n.encode()):
        problems.append("pilots.json is not in byte order of the names")
    if sorted(names) != sorted(set(pasted)):
        problems.append(f"pilots.json holds {names}, wanted {sorted(set(pasted))}")
    for raw in pairs(text):
        keys = [k for k, _ in raw]
        if keys[:len(PILOT_KEYS)] != PILOT_KEYS or keys[len(PILOT_KEYS):] != [k for k in LABEL_KEYS if k in keys]:
            problems.append(f"pilot keys out of order: {keys}")
            break
    corp_name, corp_level = want["corp_standing"]
    for p in stored:
        n = p["name"]
        src = by_name.get(n)
        bad = lambda what: problems.append(f"pilots.json {n}: {what}")  # noqa: E731
        if p["syncd"] != (n in synced):
            bad(f"syncd {p['syncd']}")
        if p["is_cyno"] != (n == want["cyno"]):
            bad(f"is_cyno {p['is_cyno']}")
        if (p["last_seen_old"] is None) != (n == want["linked"]):
            bad(f"last_seen_old {p['last_seen_old']}")
        for t in ("last_sync", "last_seen"):
            if list(p[t]) != ["secs_since_epoch", "nanos_since_epoch"]:
                bad(f"{t} is {p[t]}")
        if n in synced and src:
            corp = corps.get(src["corporation"])
            alliance = alliances.get(src.get("alliance"))
            expect = {"eve_id": src["id"], "corp_id": src["corporation"], "alliance_id": src.get("alliance") or 0,
                      "kills": src.get("kills", 0), "losses": src.get("losses", 0),
                      "danger_ratio": src.get("danger") or 0, "gang_ratio": src.get("gang") or 0,
                      "gang_size": int(src.get("avg_gang") or 0)}
            if corp:
                expect.update(corp_name=corp["name"], corp_ticker=corp["ticker"])
            if alliance:
                expect.update(alliance_name=alliance["name"], alliance_ticker=alliance["ticker"])
            elif not src.get("alliance"):
                expect.update(alliance_name=None, alliance_ticker=None)
            for k, v in expect.items():
                if p[k] != v:
                    bad(f"{k} {p[k]!r}, wanted {v!r}")
            for k, v in expected_labels(src).items():
                if p.get(k) != v:
                    bad(f"{k} {p.get(k)!r}, wanted {v!r}")
            flown = set(src.get("flown") or [])
            ships = p["recent_ships"]
            if flown and not ships:
                bad("no recent ships")
            for s in ships:
                if list(s) != ["eve_id", "name"] or s["eve_id"] not in flown:
                    bad(f"recent ship {s}")
                elif (s["name"] == str(s["eve_id"])) != (s["eve_id"] in UNKNOWN_TYPES):
                    bad(f"recent ship name {s}")
        elif not src or n == "Jonah Krell":
            if p["eve_id"] != 0 or p["kills"] is not None:
                bad(f"unresolved pilot has eve_id {p['eve_id']} kills {p['kills']}")
        want_standing = None
        if p["corp_name"] == corp_name:
            want_standing = [{"Corporation": [corp_level, "Visible"]}]
        if n == want["ignored_pilot"]:
            want_standing = [{"Personal": ["None", "Ignored"]}]
        if p["standing"] != want_standing:
            bad(f"standing {p['standing']}, wanted {want_standing}")
    for p in stored:  # the ships of the last 90 days: the flown types, named as the ship map names them
        src = by_name.get(p["name"])
        if p["name"] in synced and src and src.get("counters", True) and not src.get("malformed_labels"):
            flown = (src.get("flown") or [])[:5] if src.get("kills") else []
            got = [s["eve_id"] for s in p.get("ships_90_days") or []]
            if flown and got != flown:
                problems.append(f"pilots.json {p['name']}: ships_90_days {got}, wanted {flown}")
    rhea = next((p for p in stored if p["name"] == "Rhea Castellan"), None)
    if rhea and {"eve_id": 99001234, "name": "99001234"} not in rhea["recent_ships"]:
        problems.append(f"Rhea Castellan lacks the unknown type 99001234: {rhea['recent_ships']}")

    text = read(data_dir, "standings.json")
    expect = {"pilots": {want["ignored_pilot"]: ["None", "Ignored"]},
              "corporations": {corp_name: [corp_level, "Visible"]}, "alliances": {}}
    if text != json.dumps(expect, indent=2):
        problems.append(f"standings.json differs:\n{text}")

    ships = check_compact_map("ship_map.dat", read(data_dir, "ship_map.dat"), problems)
    seen = {s["eve_id"]: s["name"] for p in stored for s in p["recent_ships"]}
    for type_id, name in seen.items():
        if type_id not in UNKNOWN_TYPES and ships.get(type_id) != name:
            problems.append(f"ship_map.dat: {type_id} is {ships.get(type_id)!r}, wanted {name!r}")
    if UNKNOWN_TYPES & set(ships):
        problems.append("ship_map.dat holds a type ESI does not know")
    for file, table, ids in (("corporation_map.dat", corps, {p["corp_id"] for p in stored}),
                             ("alliance_map.dat", alliances, {p["alliance_id"] for p in stored})):
        got = check_compact_map(file, read(data_dir, file), problems)
        for i in ids - {0}:
            if i in table and got.get(i) != [table[i]["ticker"], table[i]["name"]]:
                problems.append(f"{file}: {i} is {got.get(i)}")
        if set(got) - set(table):
            problems.append(f"{file} holds ids the stand-in does not know: {set(got) - set(table)}")
    return problems
