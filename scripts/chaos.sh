#!/usr/bin/env bash
# The chaos runs for many rounds, with a fixed seed (printed first). CI runs a few rounds.
#   scripts/chaos.sh [ROUNDS] [SEED]            the lookup stack: the concurrency test Chaos.*
#                                               against the stand-in injecting faults
#   scripts/chaos.sh --program [ROUNDS] [SEED]  the real program under Xvfb (tests/e2e/chaos_test.sh):
#                                               Locals of 50 to 600 of 1,500 pilots, standings
#                                               through the menus, SIGKILLs during saves too
# e.g. scripts/chaos.sh 300 20261216, scripts/chaos.sh --program 300 20261216
# Uses the AddressSanitizer build (build-asan), building what the run needs first; the
# program itself is built in Release against the stand-in (build-asan/chaos-program).
# VIGILOR_CHAOS_LOCAL ("MIN MAX"), VIGILOR_CHAOS_POOL and VIGILOR_CHAOS_PERCENT change the
# program run's Locals, pilots and share of faulty answers.
set -euo pipefail
program=0
if [ "${1:-}" = --program ]; then program=1; shift; fi
rounds="${1:-300}"
seed="${2:-20261216}"
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$here"
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVIGILOR_SANITIZE=address \
      -DVIGILOR_BUILD_BENCHMARKS=OFF >/dev/null
if [ "$program" = 1 ]; then
  cmake --build build-asan -j2 --target vigilor-standin wm_close vigilor-store-check kill_on_save
  VIGILOR_CHAOS_SEED="$seed" VIGILOR_CHAOS_ROUNDS="$rounds" \
  VIGILOR_CHAOS_LOCAL="${VIGILOR_CHAOS_LOCAL:-50 600}" VIGILOR_CHAOS_POOL="${VIGILOR_CHAOS_POOL:-1500}" \
  VIGILOR_CHAOS_SAVE_WAIT="${VIGILOR_CHAOS_SAVE_WAIT:-90}" \
    bash tests/e2e/chaos_test.sh . build-asan/vigilor-standin build-asan/tests/wm_close \
      build-asan/vigilor-store-check build-asan/tests/kill_on_save build-asan/chaos-program build-asan/artifacts
  exit
fi
cmake --build build-asan -j2 --target concurrency_tests
VIGILOR_CHAOS_SEED="$seed" VIGILOR_CHAOS_ROUNDS="$rounds" \
  build-asan/tests/concurrency_tests --gtest_filter='Chaos.*'
