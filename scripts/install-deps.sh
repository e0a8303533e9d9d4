#!/usr/bin/env bash
# Installs, from Debian's packages, whatever is missing of one set:
#   install-deps.sh program   what building and running the program needs
#   install-deps.sh package   that and what building its Debian package needs
#   install-deps.sh           all that and every tool of the test command
set -euo pipefail

# Building the program and opening its window, on X11 or Wayland.
program=(
  cmake ninja-build g++ pkg-config            # the build
  qt6-base-dev                                # the toolkit, its X11 platform and OpenGL headers with it
  libx11-dev                                  # the X screen's own resolution, read through xcb
  qt6-wayland                                 # the window on a Wayland session
  fonts-dejavu-core                           # a font for the window's text
)
# The test command, on top of the program's.
tests=(
  qt6-svg-dev                                 # the tests read the charts' SVG images back
  libgtest-dev libgmock-dev libbenchmark-dev  # tests and benchmarks
  clang libclang-rt-14-dev                    # libFuzzer and its sanitizers
  xvfb xauth xdotool x11-apps imagemagick     # the end-to-end test in a real X window
  x11-utils                                   # xprop, xwininfo
  openbox                                     # a window manager, to check the window's outer frame
  weston                                      # a headless Wayland compositor for the end-to-end test
  desktop-file-utils                          # desktop-file-validate for the desktop entry
  acl                                         # setfacl, for the tests of what a save keeps
  e2fsprogs                                   # mkfs.ext4, for the save in an append-only folder
  g++-aarch64-linux-gnu qemu-user googletest  # the core on 64-bit ARM Linux, emulated
  g++-s390x-linux-gnu                         # the core on big-endian 64-bit IBM Z Linux, emulated
  g++-mingw-w64-x86-64-posix wine wine64      # the core on 64-bit Windows, under wine
  locales                                     # locale sources, for a test locale with a comma
  lintian appstream                           # the package's and its metadata's checks
  at-spi2-core dbus-daemon python3-pyatspi    # the charts read through the accessibility bus
)
# Building the Debian package, on top of the program's.
package=(
  dpkg-dev file                               # dpkg-buildflags, and dpkg-shlibdeps for its dependencies
)

case "${1:-all}" in
  program) packages=("${program[@]}") ;;
  package) packages=("${program[@]}" "${package[@]}") ;;
  all) packages=("${program[@]}" "${package[@]}" "${tests[@]}") ;;
  *) echo "usage: install-deps.sh [program|package]" >&2; exit 2 ;;
esac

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
