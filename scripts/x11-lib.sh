# Helpers for driving twinplot in an X server, sourced by e2e.sh and
# screenshot.sh. The window's client area is laid out at 197,106 on a
# display without a window manager, so its buttons sit at fixed places.

form_left=197
form_top=106

# wait_for_window: prints the id of the window captioned "Form1" once it is
# mapped; fails after about ten seconds.
wait_for_window() {
  local id
  for _ in $(seq 100); do
    id=$(xdotool search --onlyvisible --name '^Form1$' 2>/dev/null | head -n 1 || true)
    if [ -n "$id" ]; then echo "$id"; return 0; fi
    sleep 0.1
  done
  echo "no window captioned Form1 appeared" >&2
  return 1
}

# click_button N: clicks the middle of Button1, Button2 or Button3.
click_button() {
  local lefts=(20 171 306)
  local x=$((form_left + lefts[$1 - 1] + 62)) y=$((form_top + 13 + 20))
  xdotool mousemove --sync "$x" "$y" click 1
  sleep 0.5
}

# wait_for_size FILE BYTES: waits up to ten seconds for FILE to hold BYTES.
wait_for_size() {
  for _ in $(seq 100); do
    [ -f "$1" ] && [ "$(wc -c <"$1")" -eq "$2" ] && return 0
    sleep 0.1
  done
  echo "$1 does not hold $2 bytes" >&2
  return 1
}
