#!/usr/bin/env bash
# Installs what is missing, builds Vigilor in Release and makes the Debian package
# vigilor_<version>_amd64.deb in the checkout's top directory (or in $VIGILOR_PACKAGE_OUT).
# Further arguments go to CMake's configure step, e.g. -DVIGILOR_ESI_BASE=... for a test build.
# Usage: scripts/package.sh [-DNAME=VALUE ...]
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$here"  # dpkg-buildflags maps this directory's path out of the debug information
bash "$here/scripts/install.sh"

build="${VIGILOR_PACKAGE_BUILD:-$here/build-package}"
out="${VIGILOR_PACKAGE_OUT:-$here}"
# Debian's hardened build flags (stack protector, fortified calls, full RELRO, bind now).
# GCC 12 sees a bogus overlap in std::string concatenation with fortified calls: -Wno-restrict.
flags() { DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --get "$1"; }
cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVIGILOR_PACKAGE=ON \
      -DVIGILOR_BUILD_TESTS=OFF -DVIGILOR_BUILD_BENCHMARKS=OFF \
      -DCMAKE_C_FLAGS="$(flags CPPFLAGS) $(flags CFLAGS)" -DCMAKE_CXX_FLAGS="$(flags CPPFLAGS) $(flags CXXFLAGS) -Wno-restrict" \
      -DCMAKE_EXE_LINKER_FLAGS="$(flags LDFLAGS)" "$@" >/dev/null
cmake --build "$build" -j2
rm -rf "$build/package"
(cd "$build" && cpack -G DEB >/dev/null)
mkdir -p "$out"
for deb in "$build"/package/vigilor_*_amd64.deb; do
  cp "$deb" "$out/"
  echo "built $out/$(basename "$deb")"
done
