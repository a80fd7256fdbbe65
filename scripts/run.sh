#!/usr/bin/env bash
# Installs what is missing, builds Vigilor and starts it. The directory you start it
# from is its data directory: its settings and everything it learns are kept there.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
bash "$here/scripts/install.sh"
cmake -S "$here" -B "$here/build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$here/build" -j2 --target vigilor
exec "$here/build/vigilor"
