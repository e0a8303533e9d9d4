#!/usr/bin/env bash
# How quickly the program's window appears, against a minimal toolkit
# program that shows one QWidget: both started RUNS times in turn (default
# 21) under one Xvfb, each timed as a whole process from just before its
# exec to the map of its first top-level window, as the X server reports it.
# Prints both medians, their ratio and the median of the rounds' ratios.
# Run by hand; it wants Xvfb, the toolkit's dev package and libx11-dev.
#   first-window.sh [PROGRAM [RUNS]]   (PROGRAM: build/program/app/twinplot)
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
program="$(realpath "${1:-$here/build/program/app/twinplot}")"
runs="${2:-21}"
[ -x "$program" ] || { echo "no program at $program (bash scripts/package.sh or cmake --preset program builds it)" >&2; exit 1; }

scratch="$(mktemp -d "${TMPDIR:-/tmp}/first-window.XXXXXX")"
xvfb=""
cleanup() { [ -z "$xvfb" ] || kill "$xvfb" 2>/dev/null || true; rm -rf "$scratch"; }
trap cleanup EXIT

# The minimal program, and the timer: it watches the root window for a
# child being mapped (no window manager runs), then forks and execs the
# program, and prints the nanoseconds from the fork to the map.
mkdir "$scratch/src"
cat >"$scratch/src/minimal.cpp" <<'CPP'
#include <QApplication>
#include <QWidget>
int main(int argc, char* argv[]) {
  QApplication application(argc, argv);
  QWidget window;
  window.show();
  return application.exec();
}
CPP
cat >"$scratch/src/map_timer.cpp" <<'CPP'
#include <X11/Xlib.h>
#include <csignal>
#include <cstdio>
#include <ctime>
#include <sys/wait.h>
#include <unistd.h>
static long long Now() {
  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return t.tv_sec * 1000000000LL + t.tv_nsec;
}
int main(int argc, char* argv[]) {
  if (argc < 2) return 2;
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) return 2;
  XSelectInput(display, DefaultRootWindow(display), SubstructureNotifyMask);
  XSync(display, False);
  const long long start = Now();
  const pid_t child = fork();
  if (child == 0) {
    execv(argv[1], argv + 1);
    _exit(127);
  }
  for (;;) {
    XEvent event;
    XNextEvent(display, &event);
    if (event.type == MapNotify && !event.xmap.override_redirect) break;
  }
  const long long mapped = Now();
  kill(child, SIGKILL);
  waitpid(child, nullptr, 0);
  char line[32];
  const int n = snprintf(line, sizeof line, "%lld\n", (mapped - start) / 1000);
  if (write(1, line, n) != n) return 1;
  return 0;
}
CPP
cat >"$scratch/src/CMakeLists.txt" <<'CMAKE'
cmake_minimum_required(VERSION 3.25)
project(first_window LANGUAGES CXX)
set(CMAKE_BUILD_TYPE Release)
find_package(Qt6 REQUIRED COMPONENTS Widgets)
find_package(X11 REQUIRED)
add_executable(minimal minimal.cpp)
target_link_libraries(minimal PRIVATE Qt6::Widgets)
add_executable(map_timer map_timer.cpp)
target_link_libraries(map_timer PRIVATE X11::X11)
CMAKE
cmake -S "$scratch/src" -B "$scratch/build" -G Ninja >/dev/null
cmake --build "$scratch/build" >/dev/null

Xvfb -displayfd 3 -screen 0 1280x800x24 -dpi 96 -noreset 3>"$scratch/display" 2>/dev/null &
xvfb=$!
for _ in $(seq 100); do [ -s "$scratch/display" ] && break; sleep 0.05; done
[ -s "$scratch/display" ] || { echo "Xvfb did not start" >&2; exit 1; }
mkdir -m 700 "$scratch/xdg"
export DISPLAY=":$(cat "$scratch/display")" QT_QPA_PLATFORM=xcb XDG_RUNTIME_DIR="$scratch/xdg"
unset WAYLAND_DISPLAY

# One start of each in turn, after one of each not counted, so that a
# drift of the machine's speed falls on both alike.
mkdir "$scratch/run"
cd "$scratch/run"
timer="$scratch/build/map_timer"
: >"$scratch/program.us"
: >"$scratch/minimal.us"
"$timer" "$program" >/dev/null
"$timer" "$scratch/build/minimal" >/dev/null
for _ in $(seq "$runs"); do
  "$timer" "$program" >>"$scratch/program.us"
  "$timer" "$scratch/build/minimal" >>"$scratch/minimal.us"
done

median() { sort -g "$1" | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
# Each round's own ratio too: a start slowed by the machine slows the one
# beside it as well, which the ratio of the medians does not see.
paste -d ' ' "$scratch/program.us" "$scratch/minimal.us" | awk '{ print $1 / $2 }' >"$scratch/ratio"
p=$(median "$scratch/program.us") m=$(median "$scratch/minimal.us") r=$(median "$scratch/ratio")
awk -v p="$p" -v m="$m" -v r="$r" -v n="$runs" 'BEGIN {
  printf "first window mapped, median of %d starts: program %.1f ms, minimal QWidget %.1f ms, ratio %.2f; median of the rounds\x27 ratios %.2f\n",
         n, p / 1000, m / 1000, p / m, r }'
