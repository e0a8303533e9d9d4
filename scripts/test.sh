#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: the optimised build
# (benchmarks compiled, warnings as errors), every fuzz target under the
# sanitizers for a bounded time (FUZZ_SECONDS, 60 by default), then the
# sanitizer build of every test.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh
jobs=$(nproc)

run_tests() {
  echo "== $1"
  cmake --preset "$1" >/dev/null
  cmake --build --preset "$1" -j "$jobs"
  ctest --preset "$1" -j "$jobs"
}

run_tests ci
echo "== fuzz"
bash scripts/fuzz.sh
run_tests ci-asan
