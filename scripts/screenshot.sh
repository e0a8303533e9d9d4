#!/usr/bin/env bash
# Makes the README's pictures of the window after "create", "save", "load":
# builds the program if needed, runs it under Xvfb in a fresh directory,
# clicks the three buttons and grabs the window into docs/window.png, then
# drags a rectangle in the right chart and grabs the zoomed window into
# docs/zoomed.png.
#   screenshot.sh [PROGRAM [IMAGE [ZOOMED_IMAGE]]]
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"

if [ "${1:-}" != --in-x ]; then
  program="${1:-$here/build/release/app/twinplot}"
  image="${2:-$here/docs/window.png}"
  zoomed="${3:-$here/docs/zoomed.png}"
  if [ $# -eq 0 ]; then
    cmake -S "$here" --preset release >/dev/null
    cmake --build "$here/build/release" --target twinplot -j "$(nproc)"
  fi
  program="$(realpath "$program")"
  mkdir -p "$(dirname "$image")"
  image="$(realpath "$image")"
  zoomed="$(realpath "$zoomed")"
  exec xvfb-run -a -s "-screen 0 1280x800x24" bash "$0" --in-x "$program" "$image" "$zoomed"
fi

program="$2" image="$3" zoomed="$4"
# shellcheck source=x11-lib.sh
source "$here/scripts/x11-lib.sh"
dir="$(mktemp -d)"
trap 'kill "$pid" 2>/dev/null || true; rm -rf "$dir"' EXIT
(cd "$dir" && exec env LC_ALL=C.UTF-8 "$program") &
pid=$!
window=$(wait_for_window)
click_button 1
click_button 2
wait_for_size "$dir/z.txt" 3139
click_button 3
sleep 0.5  # the repaint after "load"
import -window "$window" "$image"
echo "wrote $image"
c2x=$((form_left + 452)) c2y=$((form_top + 65))
xdotool mousemove --sync $((c2x + 60)) $((c2y + 100)) mousedown 1 \
  mousemove --sync $((c2x + 130)) $((c2y + 170)) mousemove --sync $((c2x + 200)) $((c2y + 240)) mouseup 1
xdotool mousemove --sync $((c2x + 405)) $((c2y + 290))  # out of the way
sleep 0.5
import -window "$window" "$zoomed"
echo "wrote $zoomed"
