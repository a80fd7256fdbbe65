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
echo "seeds: $(find "$corpus" -path '*fuzz_api_*' -type f | wc -l) answers, $(ls "$corpus/fuzz_paste" | wc -l) pastes"
