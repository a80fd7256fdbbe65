#!/usr/bin/env bash
# Installs what is missing, builds and runs every test:
#   1. every test under AddressSanitizer + UndefinedBehaviorSanitizer (GUI tests under Xvfb included);
#      then the Debian package, installed with apt and started like a player does (needs root);
#   2. the concurrency tests under ThreadSanitizer;
#   3. each libFuzzer target for a short run;
#   4. a release build of the program and the benchmarks, so they keep compiling.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$here"
bash scripts/install.sh

jobs=2
fuzz_seconds="${FUZZ_SECONDS:-30}"

echo "== AddressSanitizer + UBSan: every test"
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVIGILOR_SANITIZE=address \
      -DVIGILOR_BUILD_BENCHMARKS=OFF >/dev/null
cmake --build build-asan -j"$jobs"
UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --test-dir build-asan --output-on-failure -j"$jobs" --timeout 600

echo "== The Debian package: built against the stand-in, installed with apt, started from the menu's launcher"
package_rc=0
bash tests/package/package_test.sh . build-asan/vigilor-standin build-pkgtest || package_rc=$?
[ "$package_rc" = 0 ] || [ "$package_rc" = 77 ] || exit 1

echo "== ThreadSanitizer: concurrency tests"
cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVIGILOR_SANITIZE=thread \
      -DVIGILOR_BUILD_GUI=OFF -DVIGILOR_BUILD_BENCHMARKS=OFF >/dev/null
cmake --build build-tsan -j"$jobs" --target concurrency_tests desktop_tests chatlogs_tests
TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1 \
  ctest --test-dir build-tsan --output-on-failure -L concurrency --timeout 600

echo "== libFuzzer targets, ${fuzz_seconds} s each"
CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DVIGILOR_BUILD_FUZZERS=ON -DVIGILOR_BUILD_GUI=OFF -DVIGILOR_BUILD_TESTS=OFF \
      -DVIGILOR_BUILD_BENCHMARKS=OFF >/dev/null
cmake --build build-fuzz -j"$jobs"
for fuzzer in build-fuzz/fuzz/fuzz_*; do
  [ -x "$fuzzer" ] || continue
  name="$(basename "$fuzzer")"
  corpus="$(mktemp -d)"
  [ -d "fuzz/corpus/$name" ] && cp -r "fuzz/corpus/$name/." "$corpus/"
  echo "-- $name"
  "$fuzzer" -max_total_time="$fuzz_seconds" -rss_limit_mb=4096 -print_final_stats=1 "$corpus" 2>&1 | tail -n 3
  rm -rf "$corpus"
done

echo "== Release build: program and benchmarks"
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DVIGILOR_BUILD_TESTS=OFF >/dev/null
cmake --build build -j"$jobs"
echo "all tests passed"
