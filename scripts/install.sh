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
  libglfw3-dev libgl-dev libgl1-mesa-dri libfreetype-dev libx11-dev
  libcurl4-openssl-dev libssl-dev openssl ca-certificates
  nlohmann-json3-dev libpcre2-dev libutf8proc-dev zlib1g-dev
  libgtest-dev libgmock-dev libbenchmark-dev libcpp-httplib-dev
  # fonts embedded at build time
  fonts-dejavu-core fonts-symbola
  # GUI tests under a virtual X server
  xvfb x11-utils x11-xserver-utils xdotool xclip imagemagick xcompmgr openbox python3 util-linux
  # desktop opener used by links
  xdg-utils
)

sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then sudo_cmd=(sudo); fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
if [ "${#missing[@]}" -gt 0 ]; then
  echo "installing: ${missing[*]}"
  "${sudo_cmd[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# Dear ImGui 1.86 from Debian's source package, built by CMake with 32-bit characters.
dest="$here/third_party/imgui"
if [ ! -f "$dest/imgui.cpp" ]; then
  work="$(mktemp -d)"
  trap 'rm -rf "$work"' EXIT
  mkdir -p "$work/lists/partial"
  echo "deb-src http://deb.debian.org/debian bookworm main" > "$work/sources.list"
  apt_opts=(-o Dir::Etc::SourceList="$work/sources.list" -o Dir::Etc::SourceParts=/dev/null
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
