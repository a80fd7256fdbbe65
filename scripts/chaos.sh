#!/usr/bin/env bash
# The chaos run of the lookup stack for many rounds: the concurrency test Chaos.* against the
# stand-in injecting faults from a fixed seed (printed first). CI runs 2 rounds.
# Usage: scripts/chaos.sh [ROUNDS] [SEED]   e.g. scripts/chaos.sh 300 20261216
# Uses the AddressSanitizer build (build-asan), building its concurrency tests first.
set -euo pipefail
rounds="${1:-300}"
seed="${2:-20261216}"
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$here"
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVIGILOR_SANITIZE=address \
      -DVIGILOR_BUILD_BENCHMARKS=OFF >/dev/null
cmake --build build-asan -j2 --target concurrency_tests
VIGILOR_CHAOS_SEED="$seed" VIGILOR_CHAOS_ROUNDS="$rounds" \
  build-asan/tests/concurrency_tests --gtest_filter='Chaos.*'
