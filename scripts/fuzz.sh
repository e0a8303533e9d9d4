#!/usr/bin/env bash
# Builds the libFuzzer targets (the fuzz preset: clang with the address and
# undefined-behaviour sanitizers) and fuzzes them for a bounded time, each on
# a scratch copy of its corpus and regression inputs, so the repository gains
# no files. No more targets fuzz at once than there are processors (nproc,
# which taskset lowers): a target sharing a processor makes a fraction of its
# inputs. They go in waves, and the time is shared out so that the waves
# together take about FUZZ_SECONDS: on 2 processors 3 waves of 20 s, on 6 or
# more one wave of 60 s. Every run, however short, first replays the whole
# corpus and the regression inputs. A crash, a sanitizer report, a failed
# check, a leak, one input running longer than FUZZ_TIMEOUT seconds or the
# process growing beyond FUZZ_RSS_MB fails the run: the input that did it is
# kept and printed in base64, to be saved under fuzz/regressions/<target>/.
# The summary gives each target's inputs a second.
#
#   FUZZ_SECONDS  the fuzzing time shared out among the waves (default 60)
#   FUZZ_TIMEOUT  seconds one input may take (default 10)
#   FUZZ_RSS_MB   memory limit per target (default 1024)
#   FUZZ_TARGETS  the targets to run (default: all six)
#   FUZZ_FLAGS    further libFuzzer flags, such as -use_value_profile=1
#   FUZZ_WORK     folder for the scratch corpora and logs (default: a new
#                 temporary one, removed when every target passed)
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${FUZZ_SECONDS:-60}
input_timeout=${FUZZ_TIMEOUT:-10}
rss_mb=${FUZZ_RSS_MB:-1024}
read -r -a targets <<<"${FUZZ_TARGETS:-chart_layout_fuzz view_state_fuzz column_table_read_fuzz number_text_read_fuzz number_text_round_trip_fuzz column_table_shared_read_fuzz}"
read -r -a flags <<<"${FUZZ_FLAGS:-}"
for n in "$seconds" "$input_timeout" "$rss_mb"; do
  # libFuzzer reads 0 as "no limit".
  [[ "$n" =~ ^[1-9][0-9]*$ ]] || { echo "fuzz.sh: limits must be whole numbers above 0, not '$n'" >&2; exit 2; }
done

cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j "${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}"

if [ -n "${FUZZ_WORK:-}" ]; then
  work=$FUZZ_WORK
  mkdir -p "$work"
else
  work=$(mktemp -d "${TMPDIR:-/tmp}/twinplot-fuzz.XXXXXX")
fi

# The round trip reads eight bytes; texts and tables get room for a
# 5,000-digit number; the view states' 200 steps read less than 2 kB.
max_len() {
  case "$1" in
    number_text_round_trip_fuzz) echo 8 ;;
    view_state_fuzz) echo 2048 ;;
    *) echo 8192 ;;
  esac
}

# The two table targets read the same pieces of tables.
dict_of() {
  case "$1" in
    column_table_shared_read_fuzz) echo fuzz/column_table_read_fuzz.dict ;;
    *) echo "fuzz/$1.dict" ;;
  esac
}

# A view state's input reaches thousands of features, hardly any of them
# 255 times in a run of seconds, so under libFuzzer's default every one
# stays on its list of rare features, and each feature of each input was
# looked up in that list: near a third of the run's time. Counted rare while
# seen fewer than 32 times, the list stays short; runs of 20 and 60 seconds
# reach the same coverage as before, with 1.4 times the inputs.
# The shared reading too spent a fifteenth of its time on that list: with
# the same threshold it made 1.12 times the inputs a second, runs of 6,000
# inputs reaching the same coverage.
tuning_of() {
  case "$1" in
    view_state_fuzz | column_table_shared_read_fuzz) echo -entropic_feature_frequency_threshold=32 ;;
  esac
}

for target in "${targets[@]}"; do
  [ -d "fuzz/corpus/$target" ] || { echo "fuzz.sh: no target $target" >&2; exit 2; }
done

# As many at once as processors, in as few waves as that allows, the time
# shared out so that the waves take FUZZ_SECONDS together (at least a
# second each).
processors=$(nproc)
at_once=$((processors < ${#targets[@]} ? processors : ${#targets[@]}))
waves=$(((${#targets[@]} + at_once - 1) / at_once))
each=$((seconds / waves > 0 ? seconds / waves : 1))
echo "== fuzzing ${#targets[@]} targets, $at_once at once (nproc $processors): ${each}s each"

start_target() {
  local target=$1 dir=$work/$1
  mkdir -p "$dir/corpus" "$dir/found"
  find "fuzz/corpus/$target" "fuzz/regressions/$target" -type f ! -name '.*' -exec cp {} "$dir/corpus/" \;
  local dict=() tuning=()
  [ -f "$(dict_of "$target")" ] && dict=(-dict="$(dict_of "$target")")
  read -r -a tuning <<<"$(tuning_of "$target")"
  "build/fuzz/fuzz/$target" -max_total_time="$each" -timeout="$input_timeout" \
    -rss_limit_mb="$rss_mb" -max_len="$(max_len "$target")" -print_final_stats=1 \
    -artifact_prefix="$dir/found/" "${dict[@]}" "${tuning[@]}" "${flags[@]}" "$dir/corpus" >"$dir/log" 2>&1 &
  target_of[$!]=$target
}

# What a target's log says it did, for the summary.
rate_of() {
  local runs per_second
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$1" | head -n 1)
  per_second=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$1" | head -n 1)
  echo "${runs:-?} inputs, ${per_second:-?} a second"
}

declare -A target_of status_of
next=0
running=0
while [ "$next" -lt ${#targets[@]} ] || [ "$running" -gt 0 ]; do
  if [ "$next" -lt ${#targets[@]} ] && [ "$running" -lt "$at_once" ]; then
    start_target "${targets[$next]}"
    next=$((next + 1))
    running=$((running + 1))
    continue
  fi
  ended=
  status=0
  wait -n -p ended || status=$?
  running=$((running - 1))
  target=${target_of[$ended]}
  status_of[$target]=$status
  echo "$target: $([ "$status" -eq 0 ] && echo passed || echo FAILED), $(rate_of "$work/$target/log")"
done

failed=()
for target in "${targets[@]}"; do
  dir=$work/$target
  [ "${status_of[$target]}" -ne 0 ] || continue
  failed+=("$target")
  echo "$target: FAILED (log: $dir/log)"
  grep -E 'check failed|ERROR: |SUMMARY: ' "$dir/log" | head -n 20 || true
  for found in "$dir"/found/*; do
    [ -f "$found" ] || continue
    echo "input $found ($(stat -c %s "$found") bytes), base64:"
    base64 "$found" | head -c 8192
    echo
  done
done

echo "== inputs a second, ${each}s each, $at_once at once:"
for target in "${targets[@]}"; do
  echo "  $target: $(rate_of "$work/$target/log")"
done

if [ ${#failed[@]} -ne 0 ]; then
  echo "fuzz.sh: ${#failed[@]} target(s) failed: ${failed[*]}; their inputs stay in $work" >&2
  exit 1
fi
[ -n "${FUZZ_WORK:-}" ] || rm -rf "$work"
