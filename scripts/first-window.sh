#!/usr/bin/env bash
# How quickly the program's window appears, against a minimal toolkit
# program that shows one QWidget: both started RUNS times in turn (default
# 21) under one Xvfb, each timed as a whole process from just before its
# exec to the map of its first top-level window, as the X server reports it.
# Prints both medians, their ratio and the median of the rounds' ratios;
# then, from a third as many starts, when each window first shows the
# picture it keeps and whether it showed any other before that than its
# empty background. Run by hand; it wants Xvfb, the toolkit's dev package
# and libx11-dev.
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
# program, and prints the microseconds from the fork to the map (with
# --picture, then those to the picture kept and the count of pictures
# before it).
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
#include <X11/Xutil.h>
#include <charconv>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
static long long Now() {
  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return t.tv_sec * 1000000000LL + t.tv_nsec;
}
static void Put(std::string& line, long long value) {
  char digits[24];
  line.append(digits, std::to_chars(digits, digits + sizeof digits, value).ptr);
}
// The window's picture, as a hash of its pixels.
static std::uint64_t Picture(Display* display, Window window, int width, int height) {
  XImage* image = XGetImage(display, window, 0, 0, width, height, AllPlanes, ZPixmap);
  if (image == nullptr) return 0;
  std::uint64_t h = 1469598103934665603ULL;
  for (int y = 0; y < image->height; ++y) {
    const auto* row = reinterpret_cast<const unsigned char*>(image->data) + y * image->bytes_per_line;
    for (int x = 0; x < image->width * image->bits_per_pixel / 8; ++x) h = (h ^ row[x]) * 1099511628211ULL;
  }
  XDestroyImage(image);
  return h;
}
int main(int argc, char* argv[]) {
  const bool picture = argc > 1 && std::strcmp(argv[1], "--picture") == 0;
  if (argc < 2 + picture) return 2;
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) return 2;
  XSelectInput(display, DefaultRootWindow(display), SubstructureNotifyMask);
  XSync(display, False);
  const long long start = Now();
  const pid_t child = fork();
  if (child == 0) {
    execv(argv[1 + picture], argv + 1 + picture);
    _exit(127);
  }
  Window window = 0;
  for (;;) {
    XEvent event;
    XNextEvent(display, &event);
    if (event.type == MapNotify && !event.xmap.override_redirect) {
      window = event.xmap.window;
      break;
    }
  }
  const long long mapped = Now();
  std::string line;
  Put(line, (mapped - start) / 1000);
  if (picture) {
    // Its pictures over 400 ms from the map: when the last one was first
    // shown, and how many others came before it (the background the window
    // shows before its first paint is one).
    XWindowAttributes a;
    XGetWindowAttributes(display, window, &a);
    std::uint64_t last = 0;
    long long since = mapped;
    int before = -1;
    while (Now() - mapped < 400000000LL) {
      const std::uint64_t h = Picture(display, window, a.width, a.height);
      if (h != last) {
        last = h;
        since = Now();
        ++before;
      }
    }
    line += ' ';
    Put(line, (since - start) / 1000);
    line += ' ';
    Put(line, before);
  }
  line += '\n';
  kill(child, SIGKILL);
  waitpid(child, nullptr, 0);
  return write(1, line.data(), line.size()) == static_cast<ssize_t>(line.size()) ? 0 : 1;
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

# Then a third as many starts of each, the window's picture grabbed from its
# map on: when it first shows the picture it keeps, and how many it showed
# before that (its background before its first paint is one: one means no
# picture of a half-built window). The grabbing slows the server, so these
# times are not those above.
pictures=$((runs < 15 ? 5 : runs / 3))
: >"$scratch/program.pic"
: >"$scratch/minimal.pic"
for _ in $(seq "$pictures"); do
  "$timer" --picture "$program" >>"$scratch/program.pic"
  "$timer" --picture "$scratch/build/minimal" >>"$scratch/minimal.pic"
done
kept() { awk '{ print $2 }' "$1" >"$1.kept"; median "$1.kept"; }
after() { awk '{ print $2 - $1 }' "$1" >"$1.after"; median "$1.after"; }
most() { awk 'BEGIN { m = 0 } $3 > m { m = $3 } END { print m }' "$1"; }
paste -d ' ' "$scratch/program.pic" "$scratch/minimal.pic" | awk '{ print $2 / $5 }' >"$scratch/pic.ratio"
awk -v pk="$(kept "$scratch/program.pic")" -v pa="$(after "$scratch/program.pic")" -v pb="$(most "$scratch/program.pic")" \
    -v mk="$(kept "$scratch/minimal.pic")" -v ma="$(after "$scratch/minimal.pic")" -v mb="$(most "$scratch/minimal.pic")" \
    -v r="$(median "$scratch/pic.ratio")" -v n="$pictures" 'BEGIN {
  printf "first picture kept, median of %d starts: program %.1f ms (%.1f after its map), minimal QWidget %.1f ms (%.1f after), median of the rounds\x27 ratios %.2f; pictures before it, at most: program %d, minimal %d\n",
         n, pk / 1000, pa / 1000, mk / 1000, ma / 1000, r, pb, mb }'
