#!/usr/bin/env bash
# Chart2 following z.txt in a real X window: starts twinplot under Xvfb in a
# fresh directory holding a small table, clicks "load", turns the following
# on through Chart2's menu by its key O, and appends rows from the shell as
# another program would (CR LF line ends, as the table has them): a whole
# row, then one in two writes, whose first part alone changes nothing. Each
# completed append must show in Chart2 within a second, and Chart2 must end
# as a fresh "load" of the file draws it. Then, with the file left alone,
# the program must use no processor: 10 seconds here, to keep the test
# short; `IDLE_SECONDS=60 bash scripts/follow-soak.sh` measures a whole
# minute by hand. Closing the window must end the program with exit code 0.
#   follow-e2e.sh TWINPLOT X11_CLOSE
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"

if [ "${1:-}" != --in-x ]; then
  program="$(realpath "$1")" closer="$(realpath "$2")"
  work="$(mktemp -d)"
  trap 'rm -rf "$work"' EXIT
  # -noreset: see e2e.sh; the server must outlive each xdotool.
  xvfb-run -a -s "-screen 0 1280x800x24 -dpi 96 -noreset" bash "$0" --in-x "$program" "$closer" "$work"
  exit 0
fi

program="$2" closer="$3" work="$4"
# shellcheck source=x11-lib.sh
source "$here/x11-lib.sh"
fail() { echo "FAILED: $*" >&2; exit 1; }
pid=""
trap '[ -z "$pid" ] || kill "$pid" 2>/dev/null || true' EXIT

dir="$work/run" shot="$work/shot.png"
mkdir -p "$dir"
table="$dir/z.txt"
# Ten rows of one column, y = x: a straight red line.
for x in 0 1 2 3 4 5 6 7 8 9; do printf '%s %s \r\n' "$x" "$x"; done >"$table"

(cd "$dir" && exec env LC_ALL=C.UTF-8 "$program") &
pid=$!
window=$(wait_for_window)

chart2="410x293+$((form_left + 452))+$((form_top + 65))"
# grab NAME: Chart2 as the screen shows it now, into $work/NAME.png.
grab() {
  import -window root "$shot"
  convert "$shot" -crop "$chart2" +repage "$work/$1.png"
}
# apart A B: how many pixels differ between the grabs A and B.
apart() {
  local n
  n=$(compare -metric AE "$work/$1.png" "$work/$2.png" null: 2>&1 || true)
  echo "${n%% *}"
}
now_ms() { echo $(($(date +%s%N) / 1000000)); }
alive() { kill -0 "$pid" 2>/dev/null || fail "the program ended while $1"; }

# steady NAME: grabs until two grabs a moment apart agree (a busy machine
# may take a while to repaint, and a closing menu to leave the screen); the
# last one is NAME. Fails after about ten seconds.
steady() {
  grab "$1-a"
  for _ in $(seq 20); do
    sleep 0.3
    grab "$1"
    [ "$(apart "$1-a" "$1")" = 0 ] && return 0
    cp "$work/$1.png" "$work/$1-a.png"
  done
  fail "Chart2 kept changing ($1)"
}

# changed_within_a_second BEFORE WHAT: the write has just been made; grabs
# started within a second of it must find Chart2 changed from BEFORE.
changed_within_a_second() {
  local start n=0
  start=$(now_ms)
  while [ $(($(now_ms) - start)) -le 1000 ]; do
    grab after
    n=$(apart "$1" after)
    if [ "$n" -gt 100 ] 2>/dev/null; then
      echo "$2: Chart2 changed in $(($(now_ms) - start)) ms"
      return 0
    fi
  done
  alive "$2"
  fail "$2: Chart2 not changed a second after the write ($n pixels differ)"
}

# "load": the table's line in Chart2.
click_button 3
n=0
for _ in $(seq 20); do
  import -window root "$shot"
  n=$(convert "$shot" -crop "$chart2" +repage -format %c histogram:info:- |
        awk 'toupper($0) ~ /#FF0000/ { sub(":", "", $1); n += $1 } END { print n + 0 }')
  [ "$n" -ge 100 ] && break
  sleep 0.5
done
[ "$n" -ge 100 ] || fail "only $n pixels of the table's red line in Chart2 after load"
# The pointer leaves the button, so that nothing in the window is lit by it.
xdotool mousemove --sync 1 1
steady loaded

# Chart2's menu, opened by a right click on it, then its key O, "Follow
# z.txt"; the pointer then leaves the chart, where it might raise a tooltip.
# Turning the following on reads the file whole, as it was loaded: the
# picture is the loaded one once the menu is gone.
xdotool mousemove --sync $((form_left + 452 + 205)) $((form_top + 65 + 150)) click 3
sleep 0.5
xdotool key o
sleep 0.3
xdotool mousemove --sync 1 1
steady following
[ "$(apart loaded following)" = 0 ] ||
  fail "Chart2 with the following on is not the loaded one ($(apart loaded following) pixels differ)"

# Two whole rows in one write, one far above the line and one far below:
# the axes grow to hold them.
printf '10 30 \r\n11 -20 \r\n' >>"$table"
changed_within_a_second following "two rows appended"
steady appended

# A row in two writes: its first part, without a line end, waits for the
# rest; the rest adds the row, y = 40, above every other.
printf '12 4' >>"$table"
sleep 0.5
grab half
[ "$(apart appended half)" = 0 ] ||
  fail "half a row changed Chart2 ($(apart appended half) pixels differ)"
printf '0 \r\n' >>"$table"
changed_within_a_second appended "the rest of the row written"
steady completed

# No processor while the file stays as it is: user and system time, in
# clock ticks, over the idle stretch; a couple of ticks are the measuring's
# own slack.
ticks() { awk '{ print $14 + $15 }' "/proc/$pid/stat"; }
sleep 0.5
alive "idle"
idle_start=$(ticks)
sleep 10
alive "idle"
idle_end=$(ticks)
used=$((idle_end - idle_start))
[ "$used" -le 2 ] ||
  fail "$used clock ticks of processor time ($(getconf CLK_TCK) a second) over 10 idle seconds"

# The followed chart is what a fresh "load" of the file as it now is draws.
click_button 3
xdotool mousemove --sync 1 1
steady reloaded
[ "$(apart completed reloaded)" = 0 ] ||
  fail "the followed Chart2 is not the loaded one ($(apart completed reloaded) pixels differ)"
cmp -s "$table" <(for x in 0 1 2 3 4 5 6 7 8 9; do printf '%s %s \r\n' "$x" "$x"; done
                   printf '10 30 \r\n11 -20 \r\n12 40 \r\n') || fail "z.txt was changed by the program"

"$closer" "$window"
for _ in $(seq 100); do
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.1
done
kill -0 "$pid" 2>/dev/null && fail "the window did not close"
rc=0
wait "$pid" || rc=$?
pid=""
[ "$rc" -eq 0 ] || fail "exit code $rc after closing"
echo "idle: $used clock ticks over 10 s, after $idle_start in all since the start"
