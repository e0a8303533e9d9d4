#!/usr/bin/env bash
# The program's charts as a screen reader reads them: twinplot under Xvfb on a
# private session bus with its own accessibility bus, read and driven by
# tests/app/chart_accessible_tree.py through pyatspi. Exit code 77 (skipped)
# only where that bus cannot be had.
#   a11y-e2e.sh PROGRAM
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
skip() { echo "skipped: $*"; exit 77; }

if [ "${1:-}" != --in-session ]; then
  program="$(realpath "$1")"
  command -v xvfb-run >/dev/null || skip "no xvfb-run"
  command -v dbus-run-session >/dev/null || skip "no dbus-run-session (dbus-daemon)"
  [ -x /usr/libexec/at-spi-bus-launcher ] || skip "no at-spi-bus-launcher (at-spi2-core)"
  /usr/bin/python3 -c 'import pyatspi' 2>/dev/null || skip "no pyatspi (python3-pyatspi)"
  work="$(mktemp -d)"
  trap 'rm -rf "$work"' EXIT
  rc=0
  xvfb-run -a -s "-screen 0 1280x800x24 -dpi 96 -noreset" \
    dbus-run-session -- bash "$0" --in-session "$program" "$work" || rc=$?
  exit "$rc"
fi

program="$2" work="$3"
pids=()
cleanup() { for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done; }
trap cleanup EXIT

# The accessibility bus of this session: the session bus starts its
# launcher when first asked for its address, as a desktop session does.
address=""
for _ in $(seq 100); do
  address="$(dbus-send --session --print-reply=literal --dest=org.a11y.Bus /org/a11y/bus org.a11y.Bus.GetAddress 2>/dev/null || true)"
  [ -n "${address// /}" ] && break
  sleep 0.05
done
[ -n "${address// /}" ] || skip "the accessibility bus did not start"

cd "$work"
QT_QPA_PLATFORM=xcb QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 "$program" >"$work/program.log" 2>&1 &
pids+=($!)
if ! timeout 25 /usr/bin/python3 "$here/../tests/app/chart_accessible_tree.py"; then
  echo "--- the program said:" >&2
  cat "$work/program.log" >&2
  exit 1
fi
