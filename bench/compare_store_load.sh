#!/usr/bin/env bash
# Loading 100,000 pilots: two builds of store_bench (before and after a change) run in turns,
# several rounds, and the median of each, so that a busy machine weighs on both alike.
#
#   bench/compare_store_load.sh BEFORE/bench/store_bench AFTER/bench/store_bench [rounds]
#
# Prints per round and then the medians: load time (BM_LoadPilots/100000), parse time
# (BM_ParsePilotsText/100000), each as wall-clock and as processor time of the process (the
# latter steadier when other work shares the machine), and peak memory above the start of
# the load (BM_LoadPilotsMemory, peak_MB), with the ratios before/after.
set -euo pipefail
before=$1 after=$2 rounds=${3:-5}
filter='BM_LoadPilotsMemory|BM_LoadPilots/100000|BM_ParsePilotsText/100000'
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
for ((i = 1; i <= rounds; i++)); do
  for side in before after; do
    bin=$before
    [[ $side == after ]] && bin=$after
    "$bin" --benchmark_filter="$filter" --benchmark_format=json 2>/dev/null >"$out/$side-$i.json"
  done
  echo "round $i done" >&2
done
python3 - "$out" "$rounds" <<'PY'
import json, statistics, sys
out, rounds = sys.argv[1], int(sys.argv[2])
def figures(side):
    rows = {"load_ms": [], "load_cpu_ms": [], "parse_ms": [], "parse_cpu_ms": [], "peak_MB": []}
    for i in range(1, rounds + 1):
        for b in json.load(open(f"{out}/{side}-{i}.json"))["benchmarks"]:
            if b["name"].startswith("BM_LoadPilotsMemory"):
                rows["peak_MB"].append(b["peak_MB"])
            elif b["name"] == "BM_LoadPilots/100000":
                rows["load_ms"].append(b["real_time"])
                rows["load_cpu_ms"].append(b["cpu_time"])
            elif b["name"] == "BM_ParsePilotsText/100000":
                rows["parse_ms"].append(b["real_time"])
                rows["parse_cpu_ms"].append(b["cpu_time"])
    return rows
b, a = figures("before"), figures("after")
for key in b:
    mb, ma = statistics.median(b[key]), statistics.median(a[key])
    print(f"{key:12} before {mb:8.1f} {[round(x, 1) for x in b[key]]}")
    print(f"{'':12} after  {ma:8.1f} {[round(x, 1) for x in a[key]]}   before/after {mb / ma:.2f}")
PY
