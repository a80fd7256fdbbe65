#!/usr/bin/env bash
# Rebuilds the seed corpora of the service-answer fuzz targets from the stand-in's data:
# every answer the stand-in gives for the realistic data set, with and without killmails
# embedded in the kill lists, one file per answer.
# Usage: scripts/fuzz_seeds.sh VIGILOR_STANDIN   (e.g. build-asan/vigilor-standin)
set -euo pipefail
standin=$(realpath "$1")
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
corpus="$here/fuzz/corpus"
work=$(mktemp -d)
pid=""
trap '[ -n "$pid" ] && kill "$pid" 2>/dev/null; wait 2>/dev/null; rm -rf "$work"' EXIT

serve() {  # serve [options]: starts the stand-in over plain HTTP, sets esi and zkill
  rm -f "$work/ports"
  "$standin" --plain --port-file "$work/ports" "$@" >/dev/null 2>&1 &
  pid=$!
  for _ in $(seq 100); do [ -s "$work/ports" ] && break; sleep 0.1; done
  source "$work/ports"
  esi="http://127.0.0.1:$esi_port"; zkill="http://127.0.0.1:$zkill_port"
}
stop() { kill "$pid"; wait "$pid" 2>/dev/null || true; pid=""; }
get() { curl -s --compressed -L "$1" -o "$2"; }

names=$(python3 -c 'import json,sys; print("\n".join(p["name"] for p in json.load(open(sys.argv[1]))["pilots"]))' \
        "$here/tools/standin/data/realistic.json")
for t in fuzz_api_ids fuzz_api_affiliation fuzz_api_stats fuzz_api_kill_list fuzz_api_killmail fuzz_api_ticker_name fuzz_api_type_name fuzz_api_factions fuzz_api_universe_names fuzz_paste; do
  rm -rf "${corpus:?}/$t"; mkdir -p "$corpus/$t"
done

serve
python3 -c 'import json,sys; print(json.dumps(sys.stdin.read().split("\n")))' <<<"$names" >"$work/names.json"
curl -s -X POST -H 'Content-Type: application/json' --data @"$work/names.json" "$esi/universe/ids/" \
  -o "$corpus/fuzz_api_ids/all.json"
echo '{}' >"$corpus/fuzz_api_ids/none.json"
ids=$(python3 -c 'import json,sys; print(" ".join(str(c["id"]) for c in json.load(open(sys.argv[1]))["characters"]))' \
      "$corpus/fuzz_api_ids/all.json")
# Affiliations: all characters in one answer, a few alone, an alliance-less one, and ESI's
# refusal of a batch with an id that is not a character.
python3 -c 'import sys; print("[" + ",".join(sys.argv[1:]) + "]")' $ids >"$work/ids.json"
curl -s -X POST -H 'Content-Type: application/json' --data @"$work/ids.json" "$esi/characters/affiliation/" \
  -o "$corpus/fuzz_api_affiliation/all.json"
for id in $(echo $ids | cut -d' ' -f1-3); do
  curl -s -X POST -H 'Content-Type: application/json' --data "[$id]" "$esi/characters/affiliation/" \
    -o "$corpus/fuzz_api_affiliation/$id.json"
done
echo '[{"character_id":1,"corporation_id":98000001,"alliance_id":0}]' >"$corpus/fuzz_api_affiliation/no-alliance.json"
echo '[{"character_id":1,"corporation_id":98000001,"faction_id":0}]' >"$corpus/fuzz_api_affiliation/no-faction.json"
get "$esi/universe/factions/" "$corpus/fuzz_api_factions/all.json"
curl -s -X POST -H 'Content-Type: application/json' --data '[1]' "$esi/characters/affiliation/" \
  -o "$corpus/fuzz_api_affiliation/refused.json"
# Names: the realistic set's corporations and alliances in one answer, and ESI's refusal of
# a batch with an id that does not resolve.
python3 -c 'import json,sys; d=json.load(open(sys.argv[1])); print(json.dumps([g["id"] for g in d["alliances"] + d["corporations"]]))' \
  "$here/tools/standin/data/realistic.json" >"$work/groups.json"
curl -s -X POST -H 'Content-Type: application/json' --data @"$work/groups.json" "$esi/universe/names/" \
  -o "$corpus/fuzz_api_universe_names/groups.json"
curl -s -X POST -H 'Content-Type: application/json' --data '[1]' "$esi/universe/names/" \
  -o "$corpus/fuzz_api_universe_names/refused.json"
for id in $ids; do
  get "$zkill/api/stats/characterID/$id/" "$corpus/fuzz_api_stats/$id.json"
  for list in kills losses; do get "$zkill/api/$list/characterID/$id/" "$corpus/fuzz_api_kill_list/$list-$id.json"; done
done
# Each killmail, with the corporation, alliance and ship type answers it leads to.
python3 - "$corpus" "$esi" <<'PY'
import glob, json, os, subprocess, sys
corpus, esi = sys.argv[1:3]
def get(url, out):
    subprocess.run(["curl", "-s", "--compressed", url, "-o", out], check=True)
seen = set()
for f in sorted(glob.glob(f"{corpus}/fuzz_api_kill_list/*.json")):
    for e in json.load(open(f))[:5]:
        if e["killmail_id"] in seen: continue
        seen.add(e["killmail_id"])
        get(f"{esi}/killmails/{e['killmail_id']}/{e['zkb']['hash']}/", f"{corpus}/fuzz_api_killmail/{e['killmail_id']}.json")
types, groups = set(), set()
for f in glob.glob(f"{corpus}/fuzz_api_killmail/*.json"):
    km = json.load(open(f))
    types.update(a["ship_type_id"] for a in km.get("attackers", []) if "ship_type_id" in a)
for f in glob.glob(f"{corpus}/fuzz_api_stats/*.json"):
    info = json.load(open(f)).get("info", {})
    if info.get("corporationID"): groups.add(("corporations", info["corporationID"]))
    if info.get("allianceID"): groups.add(("alliances", info["allianceID"]))
for t in sorted(types): get(f"{esi}/universe/types/{t}", f"{corpus}/fuzz_api_type_name/{t}.json")
for kind, i in sorted(groups): get(f"{esi}/{kind}/{i}/", f"{corpus}/fuzz_api_ticker_name/{kind}-{i}.json")
PY
stop
serve --embed-killmails
for id in $ids; do
  for list in kills losses; do get "$zkill/api/$list/characterID/$id/" "$corpus/fuzz_api_kill_list/embedded-$list-$id.json"; done
done
stop

# Pastes: the data set's names as a Local list (CRLF too) and as chat links.
printf '%s\n' "$names" >"$corpus/fuzz_paste/local.txt"
printf '%s\r\n' "$names" >"$corpus/fuzz_paste/local-crlf.txt"
python3 - "$corpus/fuzz_paste/chat.txt" <<'PY'
import sys
open(sys.argv[1], "w").write("[01:46:33] Some Pilot > look <url=showinfo:1377//90000001>Some Pilot</url> and "
    "<url=showinfo:1383//90000002>Vex</url> in <url=showinfo:5//30000142>Jita</url>\n")
PY
# Intel lines: the report reader's table of lines as players write them, one file each.
rm -rf "${corpus:?}/fuzz_intel_report"; mkdir -p "$corpus/fuzz_intel_report"
python3 - "$here/tests/core/intel/report_test.cpp" "$corpus/fuzz_intel_report" <<'PY'
import re, sys
source = open(sys.argv[1]).read()
table = source[source.index("const Line LINES[] = {"):]
table = table[:table.index("\n};")]
lines = [re.sub(r'\\(.)', r'\1', m) for m in re.findall(r'^\s*\{"((?:[^"\\]|\\.)*)",', table, re.M)]
for n, line in enumerate(lines):
    open(f"{sys.argv[2]}/line-{n:03}.txt", "w").write(line)
PY
# Chat logs, as the game writes them (UTF-16 LE, a mark before each line, CRLF): the first byte
# chooses the file name (odd: Local) and where the file is cut (its upper seven bits).
rm -rf "${corpus:?}/fuzz_chat_log"; mkdir -p "$corpus/fuzz_chat_log"
python3 - "$corpus/fuzz_chat_log" <<'PY'
import os, sys
out = sys.argv[1]
RULE = "-" * 63
def log(lines, end="\r\n"):
    return "".join("\ufeff" + l + end for l in lines).encode("utf-16-le")
def header(cid, name, listener="Mark Ashford"):
    return ["", RULE, f"  Channel ID:      {cid}", f"  Channel Name:    {name}", f"  Listener:        {listener}",
            "  Session started: 2026.12.17 11:05:12", RULE]
def at(t): return f"[ 2026.12.17 {t} ]"
seeds = {
    "local": (0x81, log(header("local", "Local") + [
        f"{at('11:05:14')} EVE System > Channel MOTD: Welcome to Local. Be nice.",
        f"{at('11:05:14')} EVE System > Channel changed to Local : 1DQ1-A*",
        f"{at('11:20:02')} Kel Marrow > o7",
        f"{at('11:31:45')} EVE System > Channel changed to Local : 8QT-H4*"])),
    "local-german": (0x41, log(header("local", "Lokal", "Kel Marrow") + [
        f"{at('11:05:14')} EVE-System > Chatkanal ge\u00e4ndert zu Lokal: 1DQ1-A*",
        f"{at('11:06:00')} Jemand > Gr\u00fc\u00dfe"])),
    "intel": (0xC0, log(header("-69231741", "delve.intel") + [
        f"{at('11:05:20')} Arden Voss > D-W7F0  Arden Voss  Kel Marrow",
        f"{at('11:05:31')} Kel Marrow > N-8YET* clr",
        f"{at('11:06:02')} Arden Voss > +5  ZXB-VC hecate",
        f"{at('11:06:40')} Someone Else > JP4 status?",
        f"{at('11:07:13')} Arden Voss > Q-JQSG clearing https://example.org/dscan/view/abc",
        f"{at('11:07:50')} Arden Voss > 8QT nv",
        f"{at('11:08:05')} Arden Voss >"])),
    "cut-in-header": (0x21, log(header("local", "Local") + [f"{at('11:05:14')} EVE System > Channel changed to Local : Jita*"])),
    "unended-last-line": (0xFE, log(header("-1", "delve.intel") + [f"{at('11:05:20')} A > whole", f"{at('11:05:21')} A > still being wri"])[:-4]),
    "old-client": (0x7F, log(header("(('solarsystemid2', 30004759),)", "Local") + [f"{at('11:05:14')} EVE System > Channel changed to Local : 1DQ1-A*"])),
    "file-name": (0x00, b"delve.intel_20261217_110512_2112345678.txt"),
}
for name, (flags, body) in seeds.items():
    with open(os.path.join(out, name + ".bin"), "wb") as f:
        f.write(bytes([flags]) + body)
PY
echo "seeds: $(find "$corpus" -path '*fuzz_api_*' -type f | wc -l) answers, $(ls "$corpus/fuzz_paste" | wc -l) pastes," \
     "$(ls "$corpus/fuzz_intel_report" | wc -l) intel lines"
