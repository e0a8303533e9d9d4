#!/usr/bin/env bash
# Builds the Debian package of the program, twinplot_VERSION-REVISION_ARCH.deb,
# in build/package/, with Debian's own compiler and linker flags (hardening
# included), and prints its path. Installs what building it needs and is
# missing.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
build="$here/build/package"

bash "$here/scripts/install-deps.sh" package >&2
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
# Debian compiles with debug information for a package of its own; this
# package has none and its program is stripped, so none is made.
export DEB_CXXFLAGS_MAINT_STRIP=-g
cmake -S "$here" --preset program -B "$build" \
  -DCMAKE_CXX_FLAGS="$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CXXFLAGS)" \
  -DCMAKE_EXE_LINKER_FLAGS="$(dpkg-buildflags --get LDFLAGS)" \
  -DCMAKE_STRIP="$here/packaging/strip.sh" >/dev/null
cmake --build "$build" -j "${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}"
rm -f "$build"/twinplot_*.deb
(cd "$build" && cpack -G DEB >/dev/null)
ls "$build"/twinplot_*.deb
