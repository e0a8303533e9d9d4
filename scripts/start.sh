#!/usr/bin/env bash
# Installs what is missing, builds the program and starts it in the current
# working directory, where it keeps "z.txt".
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"

bash "$here/scripts/install-deps.sh"
cmake -S "$here" --preset release >/dev/null
cmake --build "$here/build/release" --target twinplot -j "$(nproc)"
exec "$here/build/release/app/twinplot"
