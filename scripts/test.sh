#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: the optimised build
# (benchmarks compiled, warnings as errors), the program built without X11,
# the core with its tests and fuzz corpora cross-built for 64-bit ARM Linux
# and for big-endian 64-bit IBM Z Linux (both run under qemu) and for 64-bit
# Windows (run under wine), the Debian package (built, checked, installed,
# started and purged), every fuzz target under the sanitizers for a
# bounded time (FUZZ_SECONDS, 60 by default), then the sanitizer build of
# every test. Each leg's wall time is printed at its end and all of them
# again at the close. CMAKE_BUILD_PARALLEL_LEVEL caps the parallel jobs of
# builds and tests (default: one per processor).
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh
jobs=${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}
export CMAKE_BUILD_PARALLEL_LEVEL=$jobs

# leg NAME COMMAND...: runs one leg and notes its wall time.
times=()
leg() {
  local name="$1" start=$SECONDS status=0
  shift
  "$@" || status=$?
  times+=("$name $((SECONDS - start)) s")
  echo "== $name: $((SECONDS - start)) s"
  return "$status"
}

run_tests() {
  echo "== $1"
  cmake --preset "$1" >/dev/null &&
    cmake --build --preset "$1" -j "$jobs" &&
    ctest --preset "$1" -j "$jobs"
}

# Windows programs run under wine in a prefix of their own, made for this
# run and removed after it; console programs need no display. The prefix
# is made and its server and services started, to stay until the end,
# before the tests start in parallel: wine programs that start together on
# a prefix not yet made each make a server folder of their own, and the
# losers fail to reach theirs; and services started by a test would hold
# its output open.
run_windows_tests() {
  local wine_home
  wine_home=$(mktemp -d "${TMPDIR:-/tmp}/twinplot-wine.XXXXXX")
  export WINEPREFIX="$wine_home/prefix" WINEDEBUG=-all
  local status=0
  mkdir "$WINEPREFIX" &&
    { wineserver --persistent && wineboot --init; } >/dev/null 2>&1 || status=$?
  [ "$status" -eq 0 ] || echo "wine: could not make the prefix $WINEPREFIX" >&2
  [ "$status" -ne 0 ] || run_tests windows || status=$?
  # The prefix names the server's folder in the temporary folder, which
  # outlives the server.
  local server_home
  server_home=$(cat "$WINEPREFIX/wineserver" 2>/dev/null || true)
  wineserver --kill 2>/dev/null || true
  wineserver --wait 2>/dev/null || true
  case "$server_home" in
    wine-??????) rm -rf "${TMPDIR:-/tmp}/$server_home" ;;
  esac
  rm -rf "$wine_home"
  unset WINEPREFIX
  return "$status"
}

# The program where X11 is not there (as on Windows or macOS): it must
# build with its one X11 query left out.
build_without_x11() {
  echo "== no-x11"
  cmake --preset no-x11 >/dev/null && cmake --build --preset no-x11 -j "$jobs" --target twinplot
}

fuzz() {
  echo "== fuzz"
  bash scripts/fuzz.sh
}

# The Debian package: built, checked by lintian and appstreamcli, its files
# looked over, installed, started under Xvfb and purged again.
check_package() {
  echo "== package"
  bash scripts/package-check.sh
}

leg ci run_tests ci
leg no-x11 build_without_x11
leg package check_package
leg arm64 run_tests arm64
leg s390x run_tests s390x
leg windows run_windows_tests
leg fuzz fuzz
leg ci-asan run_tests ci-asan
echo "== wall time per leg: $(IFS=,; echo "${times[*]}" | sed 's/,/, /g')"
