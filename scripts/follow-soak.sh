#!/usr/bin/env bash
# A soak of Chart2 following z.txt, run by hand (not part of the tests):
# under Xvfb a writer appends 100 rows every 10 ms to the followed table for
# SOAK_SECONDS (120 unless set), then leaves it alone for IDLE_SECONDS (30).
# The program is follow_probe, a build of it that writes the time of each
# paint of Chart2 and its point count; the following is turned on through
# Chart2's menu by its key, as a user does. Reports the delay from each
# write to the first paint that shows its rows (median, 99th percentile,
# largest), the processor time of the program during the writing and the
# idle time, and its resident memory at the start and the end.
#   bash scripts/follow-soak.sh [build/ci/tests/app/follow_probe]
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"

if [ "${1:-}" != "--in-x" ]; then
  probe="$(realpath "${1:-$here/../build/ci/tests/app/follow_probe}")"
  [ -x "$probe" ] || { echo "no $probe: build the ci preset first" >&2; exit 1; }
  work="$(mktemp -d)"
  trap 'rm -rf "$work"' EXIT
  xvfb-run -a -s "-screen 0 1280x800x24 -dpi 96 -noreset" bash "$0" --in-x "$probe" "$work"
  exit 0
fi

probe="$2" work="$3"
# shellcheck source=x11-lib.sh
source "$here/x11-lib.sh"
cd "$work"
python3 -c 'import sys; sys.stdout.write("".join(f"{r} {r % 7} \r\n" for r in range(100)))' > z.txt
"$probe" > paints.log 2>probe.err &
pid=$!
trap 'kill "$pid" 2>/dev/null || true' EXIT
window=$(wait_for_window)
sleep 1
# Chart2's menu, then its key O: "Follow z.txt".
xdotool mousemove --sync $((form_left + 452 + 205)) $((form_top + 65 + 150)) click 3
sleep 0.5
xdotool key o
for _ in $(seq 100); do grep -q ' 100$' paints.log && break; sleep 0.1; done
grep -q ' 100$' paints.log || { echo "Chart2 did not follow the table" >&2; exit 1; }

# Processor time in clock ticks (user and system) and resident memory in kB.
ticks() { awk '{print $14 + $15}' "/proc/$pid/stat"; }
rss() { awk '/^VmRSS/ {print $2}' "/proc/$pid/status"; }
hz=$(getconf CLK_TCK)
rss_start=$(rss) ticks_start=$(ticks)

python3 - "${SOAK_SECONDS:-120}" <<'PY'
import os, sys, time
seconds = float(sys.argv[1])
rows = 100
log = open("writes.log", "w")
fd = os.open("z.txt", os.O_WRONLY | os.O_APPEND)
end = time.monotonic() + seconds
next_at = time.monotonic()
while time.monotonic() < end:
    chunk = "".join(f"{r} {r % 7} \r\n" for r in range(rows, rows + 100)).encode()
    os.write(fd, chunk)
    rows += 100
    log.write(f"write {time.monotonic_ns()} {rows}\n")
    next_at += 0.01
    time.sleep(max(0.0, next_at - time.monotonic()))
os.close(fd)
log.close()
PY
sleep 1
ticks_written=$(ticks) rss_end=$(rss)
sleep "${IDLE_SECONDS:-30}"
ticks_idle=$(ticks)

python3 - "$hz" "$ticks_start" "$ticks_written" "$ticks_idle" "$rss_start" "$rss_end" "${SOAK_SECONDS:-120}" \
  "${IDLE_SECONDS:-30}" <<'PY'
import bisect, sys
hz, t0, t1, t2, rss0, rss1, soak, idle = (float(a) for a in sys.argv[1:])
paints = [tuple(int(v) for v in line.split()[1:]) for line in open("paints.log") if line.startswith("paint ")]
writes = [tuple(int(v) for v in line.split()[1:]) for line in open("writes.log")]
times = [p[0] for p in paints]
delays, unseen = [], 0
for at, rows in writes:
    i = bisect.bisect_left(times, at)
    while i < len(paints) and paints[i][1] < rows:
        i += 1
    if i == len(paints):
        unseen += 1
    else:
        delays.append((paints[i][0] - at) / 1e6)
delays.sort()
pick = lambda q: delays[min(len(delays) - 1, int(q * len(delays)))]
print(f"writes {len(writes)}, rows {writes[-1][1]}, paints {len(paints)}, writes never shown {unseen}")
print(f"delay write to paint: median {pick(0.5):.2f} ms, 99th percentile {pick(0.99):.2f} ms, largest {delays[-1]:.2f} ms")
print(f"processor time: {(t1 - t0) / hz:.2f} s over {soak:.0f} s of writing, {(t2 - t1) / hz:.2f} s over {idle:.0f} s idle")
print(f"resident memory: {rss0 / 1024:.1f} MB at the start, {rss1 / 1024:.1f} MB at the end "
      f"({(rss1 - rss0) / 1024:.1f} MB more for {writes[-1][1] - 100} points)")
PY
