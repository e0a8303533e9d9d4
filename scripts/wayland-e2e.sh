#!/usr/bin/env bash
# The window on a Wayland compositor: starts weston headless (pixman
# renderer, no window manager rules of our own), runs the program's window
# through a test build that presses "create" (weston offers clients no way to
# send input), takes a screenshot with weston's screenshooter and checks the
# curves' pixels; then has it press "save" and "load", link the charts' x axes
# through Chart2's menu, zoom Chart2 by a drag, press + and - and click a
# legend row twice, and checks that Chart1 followed, the keys came back to
# its picture and the row hid and showed its curve; then once more on an
# output of scale 2. A Wayland client cannot place its window: it opens where
# the compositor puts it, so the screenshot is searched whole.
#   wayland-e2e.sh WAYLAND_CREATE [SCREENSHOT]
set -euo pipefail
program="$(realpath "$1")" keep="${2:-}"
fail() { echo "FAILED: $*" >&2; exit 1; }

runtime="$(mktemp -d)"
chmod 700 "$runtime"
export XDG_RUNTIME_DIR="$runtime"
compositor="" client=""
trap '[ -z "$client" ] || kill "$client" 2>/dev/null || true
      [ -z "$compositor" ] || kill "$compositor" 2>/dev/null || true
      wait 2>/dev/null || true; rm -rf "$runtime"' EXIT

# count_colour IMAGE HEX: pixels of exactly that colour in the image.
count_colour() {
  convert "$1" -format %c histogram:info:- |
    awk -v c="#$2" 'toupper($0) ~ toupper(c) { sub(":", "", $1); n += $1 } END { print n + 0 }'
}

# report_line WORD FILE: the line the window reports beginning with WORD,
# once it is in FILE; fails after ten seconds without it.
report_line() {
  for _ in $(seq 100); do grep -q "^$1" "$2" 2>/dev/null && break; sleep 0.1; done
  grep "^$1" "$2"
}

# one_run SCALE PPI: a compositor with one output of that scale.
one_run() {
  local scale="$1" ppi="$2" socket="twinplot-$$-$1"
  weston --backend=headless-backend.so --use-pixman --width=1400 --height=900 --scale="$scale" \
    --debug --idle-time=0 --socket="$socket" --log="$runtime/weston-$scale.log" 2>/dev/null &
  compositor=$!
  for _ in $(seq 100); do [ -S "$runtime/$socket" ] && break; sleep 0.1; done
  [ -S "$runtime/$socket" ] || fail "weston did not start: $(tail -n 5 "$runtime/weston-$scale.log")"

  local out="$runtime/client-$scale.txt" dir="$runtime/shots-$scale"
  mkdir -p "$dir"
  (cd "$dir" && exec env -u DISPLAY WAYLAND_DISPLAY="$socket" QT_QPA_PLATFORM=wayland LC_ALL=C.UTF-8 \
     "$program" >"$out" 2>"$runtime/client-$scale.err") &
  client=$!
  local report
  report=$(report_line created "$out") ||
    fail "no report from the window at scale $scale: $(cat "$runtime/client-$scale.err")"
  echo "scale $scale: $report"
  grep -q 'series=3 platform=wayland' <<<"$report" || fail "$report"
  grep -q " ppi=$ppi " <<<"$report" || fail "not $ppi pixels per inch: $report"

  # The curves, in the screenshot of the whole output; weston's own desktop
  # has none of their colours. A busy machine may take a moment to repaint.
  local shot n colour problem=""
  for _ in $(seq 10); do
    rm -f "$dir"/wayland-screenshot-*.png
    (cd "$dir" && WAYLAND_DISPLAY="$socket" weston-screenshooter >/dev/null 2>&1) || true
    shot=$(ls "$dir"/wayland-screenshot-*.png 2>/dev/null | head -n 1 || true)
    problem=""
    [ -n "$shot" ] || { problem="weston-screenshooter wrote nothing"; sleep 0.5; continue; }
    for colour in FF0000:10 008000:100 FFFF00:10; do
      n=$(count_colour "$shot" "${colour%:*}")
      [ "$n" -ge "${colour#*:}" ] || problem="only $n pixels of #${colour%:*} at scale $scale"
    done
    [ -z "$problem" ] && break
    sleep 0.5
  done
  [ -z "$problem" ] || fail "$problem"
  # Where the compositor put the window: the bounding box of the form's face.
  echo "scale $scale: the window's face covers $(convert "$shot" -fill black +opaque "#EFEFEF" -format %@ info:)"
  [ "$scale" != 1 ] || [ -z "$keep" ] || cp "$shot" "$keep"

  # The x axes linked through Chart2's menu (a Wayland popup) by the entry's
  # key, and a rectangle dragged in Chart2: Chart1 takes its x range. At
  # scale 2 the grown Chart2 lies beyond the window's edge, out of reach.
  [ "$scale" = 1 ] || { stop_run; return 0; }
  touch "$dir/link"
  report=$(report_line linked "$out") || fail "no report of the link at scale $scale: $(cat "$runtime/client-$scale.err")"
  echo "scale $scale: $report"
  grep -q '^linked=1 menu=shown ' <<<"$report" || fail "the link was not chosen in a shown menu: $report"
  grep -q ' chart1.changed=1 ' <<<"$report" || fail "Chart1's picture did not change: $report"
  grep -q ' keys=1 ' <<<"$report" || fail "+ and - did not come back to the picture: $report"
  grep -q ' legend=1$' <<<"$report" || fail "the legend row did not hide and show its curve: $report"
  local x1 x2
  x1=$(sed -n 's/.* chart1\.x=\([^ ]*\) .*/\1/p' <<<"$report")
  x2=$(sed -n 's/.* chart2\.x=\([^ ]*\) .*/\1/p' <<<"$report")
  [ -n "$x1" ] && [ "$x1" = "$x2" ] && [ "$x2" != "0..100" ] || fail "Chart1 shows x $x1, the zoomed Chart2 $x2"
  stop_run
}

# stop_run: ends the client and the compositor of one run.
stop_run() {
  kill "$client" 2>/dev/null || true
  wait "$client" 2>/dev/null || true
  client=""
  kill "$compositor" 2>/dev/null || true
  wait "$compositor" 2>/dev/null || true
  compositor=""
}

one_run 1 96
one_run 2 192
