#!/usr/bin/env bash
# The installed program in a real X window: installs the build into a fresh
# prefix, starts twinplot under Xvfb in a fresh directory, clicks "create",
# "save" and "load", and checks the bytes of z.txt, a screenshot's pixels (also
# after a zoom dragged with the mouse, with the charts' x axes linked, and
# after the keys, the wheel and Escape, which come back to the picture they
# began on; and of a table up to the largest doubles), the caption, the place
# and size of the window and the exit code on close; then the window on
# screens of 100 (the server's own), 120, 144 and 192 pixels per inch,
# announced by Xft.dpi, by the X screen's resolution and by the toolkit's
# scale factors.
#   e2e.sh BUILD_DIR X11_CLOSE
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"

if [ "${1:-}" != --in-x ] && [ "${1:-}" != --x-screen-dpi ]; then
  build="$1" closer="$2"
  work="$(mktemp -d)"
  trap 'rm -rf "$work"' EXIT
  cmake --install "$build" --prefix "$work/prefix" >/dev/null
  for f in bin/twinplot share/applications/twinplot.desktop share/icons/hicolor/scalable/apps/twinplot.svg \
           share/icons/hicolor/48x48/apps/twinplot.png share/icons/hicolor/256x256/apps/twinplot.png; do
    [ -e "$work/prefix/$f" ] || { echo "not installed: $f" >&2; exit 1; }
  done
  grep -qx 'Exec=twinplot' "$work/prefix/share/applications/twinplot.desktop"
  # 96 pixels per inch, as an X server has by default (Xvfb's own is 100).
  # -noreset: a server that resets when its last client leaves keeps neither
  # the root window's resources nor its door open, and the program, still
  # starting while xdotool comes and goes, would find no display.
  xvfb-run -a -s "-screen 0 1280x800x24 -dpi 96 -noreset" bash "$0" --in-x "$work/prefix/bin/twinplot" "$closer" "$work"
  # The server's own resolution, 100 pixels per inch, and 144 and 192.
  for dpi in "" 144 192; do
    xvfb-run -a -s "-screen 0 1280x800x24 ${dpi:+-dpi $dpi} -noreset" bash "$0" --x-screen-dpi "$work/prefix/bin/twinplot" "$closer" "$work"
  done
  exit 0
fi

mode="$1" program="$2" closer="$3" work="$4"
# shellcheck source=x11-lib.sh
source "$here/x11-lib.sh"
fail() { echo "FAILED: $*" >&2; exit 1; }
pid=""
trap '[ -z "$pid" ] || kill "$pid" 2>/dev/null || true' EXIT

# count_colour IMAGE WxH+X+Y HEX: pixels of exactly that colour in the area.
count_colour() {
  convert "$1" -crop "$2" +repage -format %c histogram:info:- |
    awk -v c="#$3" 'toupper($0) ~ toupper(c) { sub(":", "", $1); n += $1 } END { print n + 0 }'
}

# Takes screenshots until the check $1 passes (a busy machine may take a
# moment to repaint), and fails with its problem after ten.
until_shown() {
  for _ in $(seq 10); do
    import -window root "$shot"
    "$1" && return
    sleep 0.5
  done
  fail "$problem"
}

# One run in a fresh directory; the locale is given in the environment.
run_once() {
  local dir="$1"; shift
  mkdir -p "$dir"
  (cd "$dir" && exec env "$@" "$program") &
  pid=$!
  window=$(wait_for_window)
  [ ! -e "$dir/z.txt" ] || fail "z.txt was touched at start"
}

close_and_wait() {
  "$closer" "$window"
  for _ in $(seq 100); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  kill -0 "$pid" 2>/dev/null && { kill "$pid"; fail "the window did not close"; }
  local rc=0
  wait "$pid" || rc=$?
  [ "$rc" -eq 0 ] || fail "exit code $rc after closing"
}

# The error box, captioned with the application title, once it shows; none
# after five seconds.
error_box() {
  local box=""
  for _ in $(seq 50); do
    box=$(xdotool search --onlyvisible --name '^twinplot$' 2>/dev/null | head -n 1 || true)
    [ -n "$box" ] && break
    sleep 0.1
  done
  echo "$box"
}

# expect_error_box X Y: a click at X,Y of the screen opens the error box of
# "load" without z.txt; the box is closed again.
expect_error_box() {
  xdotool mousemove --sync 1 1 mousemove --sync "$1" "$2" click 1
  local box
  box=$(error_box)
  [ -n "$box" ] || return 1
  "$closer" "$box"
  sleep 0.5
}

# scaled_run NAME PPI ENV...: on a screen announced at PPI pixels per inch
# the outer frame keeps its 961 x 472 pixels at 197,106 (to within a pixel:
# the toolkit places a window in whole logical pixels), and the children
# grow in proportion: "load" answers a click just inside its right end as
# stored edges times PPI / 96 put it (outside it at every resolution where
# the children were scaled by the text height over 13), "create" is clicked
# where the button is at any such scale, and from 144 pixels per inch on the
# curves reach past where the unscaled chart ends.
scaled_run() {
  local name="$1" ppi="$2"; shift 2
  run_once "$work/$name" LC_ALL=C.UTF-8 "$@"
  eval "$(xdotool getwindowgeometry --shell "$window")"
  local d
  for d in "$((X - 197))" "$((Y - 106))" "$((WIDTH - 961))" "$((HEIGHT - 472))"; do
    [ "${d#-}" -le 1 ] || fail "$name: the window at $X,$Y size ${WIDTH}x$HEIGHT"
  done
  expect_error_box $((form_left + (430 * ppi + 48) / 96 - 4)) $((form_top + (33 * ppi + 48) / 96)) ||
    fail "$name: no \"load\" at $(((430 * ppi + 48) / 96 - 4)),$(((33 * ppi + 48) / 96)) in the window"
  # From elsewhere: a move to where the pointer already is never ends.
  xdotool mousemove --sync 1 1 mousemove --sync $((form_left + 100)) $((form_top + 40)) click 1
  sleep 0.5
  local area="961x472+$form_left+$form_top" colour n right=0 box
  problem=""
  for _ in $(seq 10); do
    import -window root "$shot"
    problem=""
    # The grown chart reaches below the window's edge, so of the curves only
    # the steepest, green, is sure to show; of the others their legend rows.
    for colour in FF0000:10 008000:100 FFFF00:10; do
      n=$(count_colour "$shot" "$area" "${colour%:*}")
      [ "$n" -ge "${colour#*:}" ] || problem="$name: only $n pixels of #${colour%:*} in the window"
    done
    if [ "$ppi" -ge 144 ]; then
      box=$(convert "$shot" -crop "$area" +repage -fill black +opaque "#008000" -format %@ info:)
      right=$(awk -F'[x+]' '{ print $3 + $1 }' <<<"$box")
      [ "$right" -gt $((20 + 430)) ] || problem="$name: the green ends at $right, inside the unscaled chart"
    fi
    [ -z "$problem" ] && break
    sleep 0.5
  done
  [ -z "$problem" ] || fail "$problem"
  close_and_wait
}
shot="$work/shot.png"

# Under a server started at 144 or 192 pixels per inch, announced by nothing
# but the X screen's resolution.
if [ "$mode" = --x-screen-dpi ]; then
  dpi=$(xdpyinfo | sed -n 's/.*resolution: *\([0-9]*\)x.*/\1/p')
  scaled_run "x-screen-$dpi" "$dpi"
  exit 0
fi

# With "." as the decimal separator.
run_once "$work/dot" LC_ALL=C.UTF-8
[ "$(xdotool getwindowname "$window")" = "Form1" ] || fail "caption is '$(xdotool getwindowname "$window")'"
eval "$(xdotool getwindowgeometry --shell "$window")"
[ "$X,$Y,$WIDTH,$HEIGHT" = "197,106,961,472" ] || fail "window at $X,$Y size ${WIDTH}x$HEIGHT"
# The icon resource reached the window: _NET_WM_ICON, as numbers, holds
# images, each a width and a height word and then as many ARGB pixels, some of
# them not clear. A property set but empty, or cut short, holds none.
icon_images() {
  xprop -len 100000000 -id "$1" -notype -f _NET_WM_ICON 32c _NET_WM_ICON | awk '
    {
      sub(/^[^=]*= */, "")
      n = split($0, word, /, */)
      images = 0
      for (i = 1; i <= n; i += 2 + w * h) {
        w = word[i] + 0; h = word[i + 1] + 0
        if (w < 1 || h < 1 || i + 1 + w * h > n) exit 1
        shown = 0
        for (k = i + 2; k < i + 2 + w * h; k++) if (word[k] + 0 >= 16777216) shown++
        if (shown == 0) exit 1
        images++
      }
      if (images == 0) exit 1
      print images
    }
    END { if (NR == 0) exit 1 }'
}
icon_images "$window" >/dev/null ||
  fail "the window has no icon: $(xprop -id "$window" -notype -f _NET_WM_ICON 32c _NET_WM_ICON | cut -c1-80)"
# And the class names the program.
xprop -id "$window" WM_CLASS | grep -q '"twinplot"' || fail "$(xprop -id "$window" WM_CLASS)"

# "load" before any "save": the error box, captioned with the application
# title; closing it leaves the window working.
click_button 3
box=$(error_box)
[ -n "$box" ] || fail "no error box captioned twinplot after load without z.txt"
"$closer" "$box"
sleep 0.5
[ -z "$(xdotool search --onlyvisible --name '^twinplot$' 2>/dev/null || true)" ] || fail "the error box stayed open"
[ ! -e "$work/dot/z.txt" ] || fail "load created z.txt"

click_button 1
click_button 2
wait_for_size "$work/dot/z.txt" 3139 || fail "z.txt after save"
click_button 3
table="$work/dot/z.txt"
[ "$(grep -c $'\r$' "$table")" -eq 101 ] || fail "z.txt has not 101 CR LF rows"
[ "$(head -n 1 "$table")" = $'0 33.3333333333333 80 0 \r' ] || fail "row 0: $(head -n 1 "$table")"
[ "$(sed -n 24p "$table")" = $'23 56.3333333333333 1.8 1.5629245139571 \r' ] || fail "row 23: $(sed -n 24p "$table")"
[ "$(tail -n 1 "$table")" = $'100 # # 3.93923101204883 \r' ] || fail "row 100: $(tail -n 1 "$table")"

# Both charts show red, green and yellow curves and a white legend box (the
# plot has no back wall, so white is the legend's alone).
chart1="410x293+$((form_left + 20))+$((form_top + 65))"
chart2="410x293+$((form_left + 452))+$((form_top + 65))"
check_charts() {
  local area colour n
  for area in "$chart1" "$chart2"; do
    for colour in FF0000 008000 FFFF00; do
      n=$(count_colour "$shot" "$area" "$colour")
      [ "$n" -ge 100 ] || { problem="only $n pixels of #$colour in the chart at $area"; return 1; }
    done
    n=$(count_colour "$shot" "$area" FFFFFF)
    [ "$n" -ge 1000 ] || { problem="only $n white legend pixels in the chart at $area"; return 1; }
  done
}
problem=""
until_shown check_charts

# Zoom: a rectangle dragged down and right in Chart2 brings the curves up
# from the bottom and leaves the sine, which lies below it, out of its plot
# (the legend, on the right, keeps its yellow row). Chart1 stays as it was.
c2x=$((form_left + 452)) c2y=$((form_top + 65))
xdotool mousemove --sync $((c2x + 60)) $((c2y + 100)) mousedown 1 \
  mousemove --sync $((c2x + 130)) $((c2y + 170)) mousemove --sync $((c2x + 200)) $((c2y + 240)) mouseup 1
plot2="300x293+$c2x+$c2y"
check_zoom() {
  local n
  n=$(count_colour "$shot" "$plot2" FFFF00)
  [ "$n" -le 10 ] || { problem="$n pixels of the sine left in the zoomed Chart2"; return 1; }
  for colour in FF0000 008000; do
    n=$(count_colour "$shot" "$plot2" "$colour")
    [ "$n" -ge 100 ] || { problem="only $n pixels of #$colour in the zoomed Chart2"; return 1; }
  done
  n=$(count_colour "$shot" "$chart1" FFFF00)
  [ "$n" -ge 100 ] || { problem="Chart1 lost its sine when Chart2 zoomed"; return 1; }
}
until_shown check_zoom

# Linked x axes: Chart2 shown whole again by a double-click, "Link x axes"
# chosen in its menu by the entry's key, and a rectangle dragged in Chart2:
# Chart1 takes its x range, so its picture changes.
crop() { convert "$shot" -crop "$1" +repage "$2"; }
xdotool mousemove --sync $((c2x + 150)) $((c2y + 150)) click --repeat 2 --delay 80 1
sleep 0.5
xdotool click 3
sleep 0.5
xdotool key l
sleep 0.5
import -window root "$shot"
crop "$chart1" "$work/chart1-linked.png"
xdotool mousemove --sync $((c2x + 60)) $((c2y + 60)) mousedown 1 \
  mousemove --sync $((c2x + 100)) $((c2y + 150)) mousemove --sync $((c2x + 140)) $((c2y + 240)) mouseup 1
changed=0
for _ in $(seq 10); do
  sleep 0.5
  import -window root "$shot"
  crop "$chart1" "$work/chart1-followed.png"
  changed=$(compare -metric AE "$work/chart1-linked.png" "$work/chart1-followed.png" null: 2>&1 || true)
  [ "${changed%% *}" -gt 1000 ] 2>/dev/null && break
done
[ "${changed%% *}" -gt 1000 ] 2>/dev/null || fail "Chart1 did not follow the zoom of the linked Chart2 ($changed pixels changed)"
# Its y range fitted to its points in that x range, its curves still show.
n=$(count_colour "$shot" "300x293+$((form_left + 20))+$((form_top + 65))" 008000)
[ "$n" -ge 50 ] || fail "only $n pixels of the green curve in Chart1 linked to the zoomed Chart2"

# The keys, the wheel and Escape in the real window, Chart1 clicked for the
# keys: + and -, a notch in and one out at the same place, a drag cancelled
# by Escape; each comes back to the very picture it began on.
# pictures NAME: both charts as shown now, into $work/NAME.png.
pictures() {
  import -window root "$shot"
  convert "$shot" -crop "$chart1" +repage "$work/$1-1.png"
  convert "$shot" -crop "$chart2" +repage "$work/$1-2.png"
}
# pixels_apart A B: how many pixels of the charts differ between A and B.
pixels_apart() {
  local a b
  a=$(compare -metric AE "$work/$1-1.png" "$work/$2-1.png" null: 2>&1 || true)
  b=$(compare -metric AE "$work/$1-2.png" "$work/$2-2.png" null: 2>&1 || true)
  echo $(( ${a%% *} + ${b%% *} ))
}
# expect_picture NAME same|changed WHAT: waits for the repaint, then checks.
expect_picture() {
  local n=0
  for _ in $(seq 10); do
    sleep 0.3
    pictures "$1"
    n=$(pixels_apart start "$1")
    if [ "$2" = same ]; then [ "$n" -eq 0 ] && return 0; else [ "$n" -gt 100 ] && return 0; fi
  done
  fail "$3: $n pixels of the charts differ from before"
}
c1x=$((form_left + 20)) c1y=$((form_top + 65))
xdotool mousemove --sync $((c1x + 150)) $((c1y + 200)) click 1
sleep 0.5
pictures start
xdotool key plus
expect_picture plus changed "+ zoomed nothing"
xdotool key minus
expect_picture minus same "+ then - is not the way back"
xdotool mousemove --sync $((c1x + 90)) $((c1y + 120)) click 4
expect_picture wheel-in changed "a notch of the wheel zoomed nothing"
xdotool click 5
expect_picture wheel-out same "a notch in and one out is not the way back"
xdotool mousemove --sync $((c1x + 60)) $((c1y + 60)) mousedown 1 mousemove --sync $((c1x + 120)) $((c1y + 150)) \
  mousemove --sync $((c1x + 160)) $((c1y + 200))
expect_picture dragging changed "no zoom rectangle while dragging"
xdotool key Escape mouseup 1
expect_picture cancelled same "Escape left the drag's rectangle or zoomed"

# Logarithmic axes by the keys of Chart1's menu, the charts still linked:
# y changes Chart1 alone, x both, as they share it; turned off again, each
# chart is as it was after Home.
# chart_apart A B N: how many pixels of chart N differ between A and B.
chart_apart() {
  local n
  n=$(compare -metric AE "$work/$1-$3.png" "$work/$2-$3.png" null: 2>&1 || true)
  echo "${n%% *}"
}
# From elsewhere, as the pointer stays where the last menu opened.
menu_key() {
  xdotool mousemove --sync 1 1 mousemove --sync $((c1x + 150)) $((c1y + 150)) click 3
  sleep 0.5
  xdotool key "$1"
}
xdotool key Home
sleep 0.5
pictures start
menu_key y
expect_picture log-y changed "Logarithmic y axis changed nothing"
[ "$(chart_apart start log-y 2)" -eq 0 ] || fail "Chart1's logarithmic y axis changed Chart2"
menu_key x
expect_picture log-x changed "Logarithmic x axis changed nothing"
[ "$(chart_apart log-y log-x 2)" -gt 100 ] || fail "the linked Chart2 did not take the logarithmic x axis"
menu_key x
menu_key y
expect_picture linear-again same "the axes made linear again are not as before"
close_and_wait

# A table of values up to the largest doubles: Chart2 draws its axes with
# their labels and the curve (red well beyond the legend's short lines) and
# keeps room for them beside the legend.
run_once "$work/huge" LC_ALL=C.UTF-8
printf '0 1.7976931348623E308 \r\n1 -1.7976931348623E308 \r\n2 1E308 \r\n3 -5E307 \r\n' >"$work/huge/z.txt"
click_button 3
check_huge() {
  local n
  n=$(count_colour "$shot" "$chart2" FF0000)
  [ "$n" -ge 300 ] || { problem="only $n pixels of the curve of huge values"; return 1; }
  # The left axis and its labels, in the left part of the chart.
  n=$(count_colour "$shot" "160x293+$((form_left + 452))+$((form_top + 65))" 000000)
  [ "$n" -ge 300 ] || { problem="only $n black pixels of the left axis and its labels for huge values"; return 1; }
}
until_shown check_huge
close_and_wait

# 120, 144 and 192 pixels per inch as a desktop announces them to X programs: the
# X resource Xft.dpi; the toolkit's own settings; its font resolution.
for dpi in 120 144 192; do
  xprop -root -f RESOURCE_MANAGER 8s -set RESOURCE_MANAGER "Xft.dpi:	$dpi"
  scaled_run "xft-$dpi" "$dpi"
  xprop -root -remove RESOURCE_MANAGER
done
scaled_run scale-factor-1.5 144 QT_SCALE_FACTOR=1.5
scaled_run screen-scale-factors-1.5 144 QT_SCREEN_SCALE_FACTORS=1.5
scaled_run screen-scale-factors-2 192 QT_SCREEN_SCALE_FACTORS=2
scaled_run font-dpi-144 144 QT_FONT_DPI=144

# With a "," locale the table is written with ",". The symbol is the C
# library's, so where the system has no de_DE it is made for this run.
comma_env=(LC_ALL=de_DE.UTF-8 LANG=de_DE.UTF-8)
if ! locale -a 2>/dev/null | grep -qix 'de_DE\.utf-\?8'; then
  mkdir -p "$work/locales"
  localedef -i de_DE -f UTF-8 "$work/locales/de_DE.UTF-8" >/dev/null 2>&1 ||
    fail "no de_DE locale, and localedef cannot make one"
  comma_env+=(LOCPATH="$work/locales")
fi
run_once "$work/comma" "${comma_env[@]}"
click_button 1
click_button 2
wait_for_size "$work/comma/z.txt" 3139 || fail "z.txt after save under de_DE"
[ "$(head -n 2 "$work/comma/z.txt" | tr -d '\r')" = $'0 33,3333333333333 80 0 \n1 27 72,2 0,069809625749134 ' ] ||
  fail "comma rows: $(head -n 2 "$work/comma/z.txt")"
close_and_wait

# Under a window manager the frame is outside the window: the outer frame
# stands at 197,106 and measures 961 x 472.
openbox >/dev/null 2>&1 &
wm=$!
for _ in $(seq 100); do
  xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
  sleep 0.1
done
run_once "$work/framed" LC_ALL=C.UTF-8
extents=""
for _ in $(seq 50); do
  extents=$(xprop -id "$window" _NET_FRAME_EXTENTS | sed -n 's/.*= *//p' | tr -d ' ')
  [ -n "$extents" ] && break
  sleep 0.1
done
[ -n "$extents" ] || fail "the window manager framed no window"
IFS=, read -r fl fr ft fb <<<"$extents"
outer=""
for _ in $(seq 30); do
  info=$(xwininfo -id "$window")
  cx=$(sed -n 's/.*Absolute upper-left X: *//p' <<<"$info")
  cy=$(sed -n 's/.*Absolute upper-left Y: *//p' <<<"$info")
  cw=$(sed -n 's/^ *Width: *//p' <<<"$info")
  ch=$(sed -n 's/^ *Height: *//p' <<<"$info")
  outer="$((cx - fl)),$((cy - ft)),$((cw + fl + fr)),$((ch + ft + fb))"
  [ "$outer" = "197,106,961,472" ] && break
  sleep 0.1
done
[ "$outer" = "197,106,961,472" ] || fail "outer frame at $outer with frame extents $extents"
close_and_wait
kill "$wm" 2>/dev/null || true
