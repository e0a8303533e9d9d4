#!/usr/bin/env bash
# Installs, from Debian's packages, whatever of the build and test tools is missing.
set -euo pipefail

packages=(
  cmake ninja-build g++ pkg-config            # the build
  qt6-base-dev libgl-dev                      # the window
  qt6-svg-dev                                 # the chart saved as SVG
  libgtest-dev libgmock-dev libbenchmark-dev  # tests and benchmarks
  clang libclang-rt-14-dev                    # libFuzzer and its sanitizers
  xvfb xauth xdotool x11-apps imagemagick     # the end-to-end test in a real X window
  x11-utils libx11-dev                        # xprop, and the helper that closes a window as a desktop does
  openbox                                     # a window manager, to check the window's outer frame
  fonts-dejavu-core                           # a font for the window offscreen
  qt6-wayland                                 # the window on a Wayland session
  weston                                      # a headless Wayland compositor for the end-to-end test
  desktop-file-utils                          # desktop-file-validate for the desktop entry
  acl                                         # setfacl, for the tests of what a save keeps
  e2fsprogs                                   # mkfs.ext4, for the save in an append-only folder
  g++-aarch64-linux-gnu qemu-user googletest  # the core on 64-bit ARM Linux, emulated
  g++-s390x-linux-gnu                         # the core on big-endian IBM Z Linux, emulated
  g++-mingw-w64-x86-64-posix wine wine64      # the core on 64-bit Windows, under wine
  locales                                     # locale sources, for a test locale with a comma
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
echo "installing: ${missing[*]}"
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
