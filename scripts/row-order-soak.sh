#!/usr/bin/env bash
# A soak of the sort of rows in no order with their columns, run by hand
# (not part of the tests): random tables of up to 3M rows sorted on 1 to 12
# threads and checked against a stable sort, for SOAK_SECONDS (300 unless
# set) in the optimised build, then a fifth of that in the sanitizer build
# where it is there. Prints each build's count of tables and any that differ.
#   bash scripts/row-order-soak.sh [FIRST_SEED]
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
seconds="${SOAK_SECONDS:-300}"
seed="${1:-1}"
status=0
for build in ci ci-asan; do
  soak="$here/../build/$build/tests/row_order_together_soak"
  if [ ! -x "$soak" ]; then
    [ "$build" = ci ] && { echo "no $soak: build the ci preset first" >&2; exit 1; }
    continue
  fi
  [ "$build" = ci-asan ] && seconds=$(( seconds / 5 > 0 ? seconds / 5 : 1 ))
  echo "== $build, $seconds s from seed $seed"
  "$soak" "$seconds" "$seed" || status=1
done
exit "$status"
