#!/usr/bin/env bash
# Runs every libFuzzer target for SECONDS each (default 600) on a copy of its seed corpus,
# then prints each target's last lines (runs, coverage, corpus size). Crashes stop the run
# with the reproducer left in the working directory (crash-*, leak-*, timeout-*).
# Usage: scripts/fuzz.sh [SECONDS] [TARGET-PATTERN]   e.g. scripts/fuzz.sh 600 'fuzz_api_*'
# Builds build-fuzz with clang first. scripts/fuzz_seeds.sh rebuilds the service seeds.
set -euo pipefail
seconds="${1:-600}"
pattern="${2:-fuzz_*}"
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$here"
CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DVIGILOR_BUILD_FUZZERS=ON -DVIGILOR_BUILD_GUI=OFF -DVIGILOR_BUILD_TESTS=OFF \
      -DVIGILOR_BUILD_BENCHMARKS=OFF >/dev/null
cmake --build build-fuzz -j2
for fuzzer in build-fuzz/fuzz/$pattern; do
  [ -x "$fuzzer" ] || continue
  name="$(basename "$fuzzer")"
  corpus="$(mktemp -d)"
  [ -d "fuzz/corpus/$name" ] && cp -r "fuzz/corpus/$name/." "$corpus/"
  echo "-- $name, $seconds s"
  "$fuzzer" -max_total_time="$seconds" -rss_limit_mb=4096 -print_final_stats=1 "$corpus" 2>&1 \
    | grep -E '^#[0-9]+ +DONE|stat::number_of_executed_units|stat::peak_rss_mb|ERROR|crash-|SUMMARY' || true
  rm -rf "$corpus"
done
