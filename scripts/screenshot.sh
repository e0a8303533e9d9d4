#!/usr/bin/env bash
# Makes the README's picture of the window after "create", "save", "load":
# builds the program if needed, runs it under Xvfb in a fresh directory,
# clicks the three buttons and grabs the window into docs/window.png. With
# PPI, the X screen announces that many pixels per inch through Xft.dpi, as
# a desktop scaled to PPI/96 does: docs/window-144.png and docs/window-192.png.
#   screenshot.sh [PROGRAM [IMAGE [PPI]]]
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"

if [ "${1:-}" != --in-x ]; then
  program="${1:-$here/build/release/app/twinplot}"
  image="${2:-$here/docs/window.png}"
  ppi="${3:-96}"
  if [ $# -eq 0 ]; then
    cmake -S "$here" --preset release >/dev/null
    cmake --build "$here/build/release" --target twinplot -j "$(nproc)"
  fi
  program="$(realpath "$program")"
  mkdir -p "$(dirname "$image")"
  image="$(realpath "$image")"
  exec xvfb-run -a -s "-screen 0 1280x800x24 -dpi 96 -noreset" bash "$0" --in-x "$program" "$image" "$ppi"
fi

program="$2" image="$3" ppi="$4"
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
