#!/usr/bin/env bash
# Installs what is missing, builds and runs every test:
#   1. every test under AddressSanitizer + UndefinedBehaviorSanitizer (GUI tests under Xvfb included);
#      then the Debian package, installed with apt and started like a player does (needs root);
#   2. the concurrency tests under ThreadSanitizer;
#   3. each libFuzzer target for a short run (FUZZ_SECONDS, 30), two at a time;
#   4. a release build of the program and the benchmarks, so they keep compiling.
# Every step says how long it took ("== step NAME (N s)"), and a table of them ends the output.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$here"

jobs=2
fuzz_seconds="${FUZZ_SECONDS:-30}"

# Each step prints its elapsed time when it ends; the table of every step comes at the end,
# also when a step fails (that step is marked).
step_names=(); step_seconds=(); step_name=""; step_started=0; run_started=$SECONDS
step() {
  step_end
  step_name="$1"; step_started=$SECONDS
  echo "== $step_name"
}
step_end() {
  [ -n "$step_name" ] || return 0
  local took=$((SECONDS - step_started))
  echo "== step $step_name ($took s)"
  step_names+=("$step_name"); step_seconds+=("$took"); step_name=""
}
step_table() {
  local rc=$? i
  if [ -n "$step_name" ]; then
    step_names+=("$step_name (FAILED)"); step_seconds+=("$((SECONDS - step_started))"); step_name=""
  fi
  echo "== steps"
  for i in "${!step_names[@]}"; do printf '%6d s  %s\n' "${step_seconds[$i]}" "${step_names[$i]}"; done
  printf '%6d s  %s\n' "$((SECONDS - run_started))" "in all"
  return "$rc"
}
trap step_table EXIT

step "install what is missing"
bash scripts/install.sh

step "AddressSanitizer + UBSan: build"
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVIGILOR_SANITIZE=address \
      -DVIGILOR_BUILD_BENCHMARKS=OFF >/dev/null
cmake --build build-asan -j"$jobs"
step "AddressSanitizer + UBSan: every test"
UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --test-dir build-asan --output-on-failure -j"$jobs" --timeout 600

step "The Debian package: built against the stand-in, installed with apt, started from the menu's launcher"
package_rc=0
bash tests/package/package_test.sh . build-asan/vigilor-standin build-pkgtest || package_rc=$?
[ "$package_rc" = 0 ] || [ "$package_rc" = 77 ] || exit 1

step "ThreadSanitizer: build"
cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVIGILOR_SANITIZE=thread \
      -DVIGILOR_BUILD_GUI=OFF -DVIGILOR_BUILD_BENCHMARKS=OFF >/dev/null
cmake --build build-tsan -j"$jobs" --target concurrency_tests desktop_tests chatlogs_tests
step "ThreadSanitizer: concurrency tests"
# Two at a time: the tests take free ports and scratch folders of their own; the Xvfb one
# (desktop_clipboard) runs alone.
TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1 \
  ctest --test-dir build-tsan --output-on-failure -L concurrency -j"$jobs" --timeout 600

step "libFuzzer targets: build"
CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DVIGILOR_BUILD_FUZZERS=ON -DVIGILOR_BUILD_GUI=OFF -DVIGILOR_BUILD_TESTS=OFF \
      -DVIGILOR_BUILD_BENCHMARKS=OFF >/dev/null
cmake --build build-fuzz -j"$jobs"
step "libFuzzer targets, ${fuzz_seconds} s each, $jobs at a time"
# Each target runs on a copy of its seed corpus with its output in a file of its own; when it
# ends, its last lines are printed (all of its end when it failed). Any failure fails the step
# once the others have ended.
fuzz_work="$(mktemp -d)"
declare -A fuzz_of=()
fuzz_failed=()
fuzz_reap() {
  local pid rc=0 name
  wait -n -p pid "${!fuzz_of[@]}" || rc=$?
  name="${fuzz_of[$pid]}"; unset "fuzz_of[$pid]"
  if [ "$rc" = 0 ]; then
    echo "-- $name"
    tail -n 3 "$fuzz_work/$name.log"
  else
    echo "-- $name FAILED (exit status $rc)"
    tail -n 60 "$fuzz_work/$name.log"
    fuzz_failed+=("$name")
  fi
  rm -rf "$fuzz_work/$name.corpus"
}
for fuzzer in build-fuzz/fuzz/fuzz_*; do
  [ -x "$fuzzer" ] || continue
  name="$(basename "$fuzzer")"
  mkdir "$fuzz_work/$name.corpus"
  [ -d "fuzz/corpus/$name" ] && cp -r "fuzz/corpus/$name/." "$fuzz_work/$name.corpus/"
  while [ "${#fuzz_of[@]}" -ge "$jobs" ]; do fuzz_reap; done
  "$fuzzer" -max_total_time="$fuzz_seconds" -rss_limit_mb=4096 -print_final_stats=1 \
    "$fuzz_work/$name.corpus" >"$fuzz_work/$name.log" 2>&1 &
  fuzz_of[$!]="$name"
done
while [ "${#fuzz_of[@]}" -gt 0 ]; do fuzz_reap; done
rm -rf "$fuzz_work"
[ "${#fuzz_failed[@]}" = 0 ] || { echo "fuzz targets failed: ${fuzz_failed[*]}"; exit 1; }

step "Release build: program and benchmarks"
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DVIGILOR_BUILD_TESTS=OFF >/dev/null
cmake --build build -j"$jobs"
step_end
echo "all tests passed"
