#!/usr/bin/env bash
# The long session: bench/soak_bench pastes Locals of 50 to 1,500 names over and over against
# the stand-in, with the services' rates and the wall clock sped up, and compares memory,
# threads, open descriptors and frame time at the start and the end. CI only builds it.
# Usage: scripts/soak.sh [PASTES] [SEED] [more soak_bench options]   e.g. scripts/soak.sh 3000 20261216
# Uses the release build (build-rel), building the benchmark first.
set -euo pipefail
pastes="${1:-3000}"
seed="${2:-20261216}"
shift $(( $# < 2 ? $# : 2 ))
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$here"
cmake -S . -B build-rel -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build-rel -j2 --target soak_bench
build-rel/bench/soak_bench --pastes "$pastes" --seed "$seed" "$@"
