#!/usr/bin/env bash
# Started where no window can open, the program says so in one line on
# standard error and ends with exit code 1, never with an abort.
#   no_display_test.sh PROGRAM
set -uo pipefail
program="$(realpath "$1")"
expected="twinplot: no display to open the window on (looked at DISPLAY, WAYLAND_DISPLAY and QT_QPA_PLATFORM)"
runtime="$(mktemp -d)"  # holds no Wayland socket
chmod 700 "$runtime"
trap 'rm -rf "$runtime"' EXIT
status=0
while IFS='|' read -r name settings; do
  # shellcheck disable=SC2086
  err=$(cd "$runtime" && env -i PATH="$PATH" HOME="$runtime" XDG_RUNTIME_DIR="$runtime" $settings \
        "$program" 2>&1 >/dev/null)
  rc=$?
  if [ "$rc" -ne 1 ] || [ "$err" != "$expected" ]; then
    echo "FAILED: $name: exit code $rc, standard error:" >&2
    printf '%s\n' "$err" >&2
    status=1
  fi
done <<'CASES'
no display variable at all|
an X display without a server|DISPLAY=:4711
the X platform asked for without a display|QT_QPA_PLATFORM=xcb
a Wayland display without a compositor|QT_QPA_PLATFORM=wayland WAYLAND_DISPLAY=twinplot-nowhere
CASES
exit "$status"
