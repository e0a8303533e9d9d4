#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: the optimised build
# (benchmarks compiled, warnings as errors), then the sanitizer build, then
# every fuzz target under the sanitizers for a bounded time (FUZZ_SECONDS,
# 60 by default).
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh
jobs=$(nproc)

for preset in ci ci-asan; do
  echo "== $preset"
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" -j "$jobs"
  ctest --preset "$preset" -j "$jobs"
done

echo "== fuzz"
bash scripts/fuzz.sh
