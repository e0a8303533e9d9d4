#!/usr/bin/env bash
# Installs what building and running the program needs and is missing,
# builds the program alone (no tests, no benchmarks) and starts it in the
# current working directory, where it keeps "z.txt".
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"

bash "$here/scripts/install-deps.sh" program
cmake -S "$here" --preset program >/dev/null
cmake --build "$here/build/program" --target twinplot -j "${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}"
exec "$here/build/program/app/twinplot"
