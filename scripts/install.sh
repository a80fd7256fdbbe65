#!/usr/bin/env bash
# Installs every Debian package Vigilor needs to build, run and test, and fetches
# the Dear ImGui 1.86 source package that the build compiles as its own static target.
# Only what is missing is installed; apt-get runs through sudo when not root.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

packages=(
  # build
  cmake ninja-build ccache g++ pkg-config clang libclang-rt-14-dev dpkg-dev
  # libraries
  libglfw3-dev libgl-dev libgl1-mesa-dri libfreetype-dev libx11-dev libxfixes-dev
  libglib2.0-dev libcanberra-dev
  libcurl4-openssl-dev libssl-dev openssl ca-certificates
  nlohmann-json3-dev libpcre2-dev libutf8proc-dev zlib1g-dev
  libgtest-dev libgmock-dev libbenchmark-dev libcpp-httplib-dev libsimdjson-dev
  # fonts embedded at build time
  fonts-dejavu-core fonts-symbola
  # GUI tests under a virtual X server
  xvfb x11-utils x11-xserver-utils xdotool xclip imagemagick xcompmgr openbox python3 util-linux
  # desktop opener used by links; the alert's sound
  xdg-utils sound-theme-freedesktop
  # the alert tests: a notification daemon on a private session bus
  dunst dbus
  # the Debian package and its checks
  fakeroot lintian desktop-file-utils appstream
)

sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then sudo_cmd=(sudo); fi
# Another install (unattended upgrades, a parallel job) may hold the package manager's lock:
# apt waits up to five minutes for it to let go instead of failing at once.
apt_lock=(-o DPkg::Lock::Timeout=300)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
if [ "${#missing[@]}" -gt 0 ]; then
  echo "installing: ${missing[*]}"
  "${sudo_cmd[@]}" apt-get "${apt_lock[@]}" update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get "${apt_lock[@]}" install -y -qq --no-install-recommends "${missing[@]}"
fi

# Writes into $1 a sources.list and a parts folder holding a deb-src entry for every deb entry
# apt is configured with: one-line entries of sources.list and sources.list.d/*.list, and deb822
# stanzas of sources.list.d/*.sources (their options, keys and Enabled: fields kept as they are).
derive_sources() {
  local out="$1" etc list file
  etc="$(apt-config shell etc Dir::Etc/d | sed -n "s/^etc='\(.*\)'$/\1/p")"
  etc="${etc:-/etc/apt/}"
  list="$(apt-config shell f Dir::Etc::SourceList/f | sed -n "s/^f='\(.*\)'$/\1/p")"
  list="${list:-${etc}sources.list}"
  : > "$out/sources.list"
  for file in "$list" "${etc}"sources.list.d/*.list; do
    [ -f "$file" ] || continue
    sed -n 's/^[[:space:]]*deb\([[:space:]]\)/deb-src\1/p' "$file" >> "$out/sources.list"
  done
  for file in "${etc}"sources.list.d/*.sources; do
    [ -f "$file" ] || continue
    # A stanza is kept when its Types: field names deb; that field then reads deb-src.
    awk 'function flush() { if (keep) printf "%s\n", stanza; stanza = ""; keep = 0 }
         /^[[:space:]]*$/ { flush(); next }
         /^#/ { next }
         tolower($1) == "types:" {
           for (i = 2; i <= NF; i++) if ($i == "deb") keep = 1
           stanza = stanza "Types: deb-src\n"; next }
         { stanza = stanza $0 "\n" }
         END { flush() }' "$file" > "$out/parts/$(basename "$file")"
  done
}

# Dear ImGui 1.86 from Debian's source package, built by CMake with 32-bit characters.
dest="$here/third_party/imgui"
if [ ! -f "$dest/imgui.cpp" ]; then
  work="$(mktemp -d)"
  trap 'rm -rf "$work"' EXIT
  mkdir -p "$work/lists/partial" "$work/parts"
  # The deb-src entries mirror the machine's own deb entries (same mirrors, proxies, keys).
  derive_sources "$work"
  apt_opts=(-o Dir::Etc::SourceList="$work/sources.list" -o Dir::Etc::SourceParts="$work/parts"
            -o Dir::State::Lists="$work/lists" -o Dir::Cache="$work/cache")
  # As root, apt would hand the download to its _apt user, which cannot write the private folder.
  if [ "$(id -u)" -eq 0 ]; then apt_opts+=(-o APT::Sandbox::User=root); fi
  mkdir -p "$work/cache/archives/partial"
  apt-get "${apt_opts[@]}" update -qq
  (cd "$work" && apt-get "${apt_opts[@]}" source --download-only imgui=1.86+ds-1 >/dev/null \
     && dpkg-source -x --skip-patches imgui_1.86+ds-1.dsc src >/dev/null 2>&1)
  mkdir -p "$dest"
  cp -r "$work/src/." "$dest/"
fi
