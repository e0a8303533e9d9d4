#!/usr/bin/env bash
# Makes the README's pictures of the window after "create", "save", "load":
# builds the program if needed, runs it under Xvfb in a fresh directory,
# clicks the three buttons and grabs the window into docs/window.png. With
# PPI, the X screen announces that many pixels per inch through Xft.dpi, as
# a desktop scaled to PPI/96 does: docs/window-144.png and docs/window-192.png.
# At 96 it then drags a rectangle in the right chart and grabs the zoomed
# window into ZOOMED_IMAGE (docs/zoomed.png), then links the charts' x axes
# through the right chart's menu and grabs the window into LINKED_IMAGE
# (docs/linked.png).
#   screenshot.sh [PROGRAM [IMAGE [PPI [ZOOMED_IMAGE [LINKED_IMAGE]]]]]
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"

if [ "${1:-}" != --in-x ]; then
  program="${1:-$here/build/release/app/twinplot}"
  image="${2:-$here/docs/window.png}"
  ppi="${3:-96}"
  zoomed="${4:-$here/docs/zoomed.png}"
  linked="${5:-$here/docs/linked.png}"
  if [ $# -eq 0 ]; then
    cmake -S "$here" --preset release >/dev/null
    cmake --build "$here/build/release" --target twinplot -j "$(nproc)"
  fi
  program="$(realpath "$program")"
  mkdir -p "$(dirname "$image")"
  image="$(realpath "$image")"
  zoomed="$(realpath "$zoomed")"
  linked="$(realpath "$linked")"
  exec xvfb-run -a -s "-screen 0 1280x800x24 -dpi 96 -noreset" bash "$0" --in-x "$program" "$image" "$ppi" "$zoomed" \
    "$linked"
fi

program="$2" image="$3" ppi="$4" zoomed="$5" linked="$6"
# shellcheck source=x11-lib.sh
source "$here/scripts/x11-lib.sh"
dir="$(mktemp -d)"
trap 'kill "$pid" 2>/dev/null || true; rm -rf "$dir"' EXIT
[ "$ppi" = 96 ] || xprop -root -f RESOURCE_MANAGER 8s -set RESOURCE_MANAGER "Xft.dpi:	$ppi"
(cd "$dir" && exec env LC_ALL=C.UTF-8 "$program") &
pid=$!
window=$(wait_for_window)
if [ "$ppi" = 96 ]; then
  click_button 1
  click_button 2
  wait_for_size "$dir/z.txt" 3139
  click_button 3
else
  # The grown buttons: "create" covers this place at any scale up to 2.
  xdotool mousemove --sync $((form_left + 100)) $((form_top + 40)) click 1
fi
sleep 0.5  # the repaint after "load"
import -window "$window" "$image"
echo "wrote $image"
[ "$ppi" = 96 ] || exit 0
c2x=$((form_left + 452)) c2y=$((form_top + 65))
xdotool mousemove --sync $((c2x + 60)) $((c2y + 100)) mousedown 1 \
  mousemove --sync $((c2x + 130)) $((c2y + 170)) mousemove --sync $((c2x + 200)) $((c2y + 240)) mouseup 1
xdotool mousemove --sync $((c2x + 405)) $((c2y + 290))  # out of the way
sleep 0.5
import -window "$window" "$zoomed"
echo "wrote $zoomed"
# "Link x axes" by its key in the right chart's menu: the left chart takes
# the right one's x range, its y range fitted to its points there.
xdotool mousemove --sync $((c2x + 150)) $((c2y + 150)) click 3
sleep 0.5
xdotool key l
xdotool mousemove --sync $((c2x + 405)) $((c2y + 290))
sleep 0.5
import -window "$window" "$linked"
echo "wrote $linked"
