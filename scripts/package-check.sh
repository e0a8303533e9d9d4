#!/usr/bin/env bash
# Builds the Debian package and checks it: lintian finds no error and no
# warning, the AppStream metadata and the desktop entry it holds validate,
# it holds the files it should, and, as root, it installs with apt-get, the
# installed program opens its window under Xvfb, and it is purged again.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
fail() { echo "FAILED: $*" >&2; exit 1; }

deb="$(bash "$here/package.sh" | tail -n 1)"
echo "package: $deb ($(stat -c %s "$deb") bytes)"

lintian --fail-on error,warning "$deb" ||
  fail "lintian found errors or warnings"

work="$(mktemp -d)"
installed=""
pid=""
cleanup() {
  [ -z "$pid" ] || kill "$pid" 2>/dev/null || true
  [ -z "$installed" ] || DEBIAN_FRONTEND=noninteractive apt-get purge -y -qq twinplot >/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

dpkg-deb -x "$deb" "$work/root"
for f in usr/bin/twinplot usr/share/applications/twinplot.desktop \
         usr/share/icons/hicolor/48x48/apps/twinplot.png usr/share/icons/hicolor/256x256/apps/twinplot.png \
         usr/share/icons/hicolor/scalable/apps/twinplot.svg usr/share/man/man1/twinplot.1.gz \
         usr/share/doc/twinplot/copyright usr/share/doc/twinplot/changelog.Debian.gz; do
  [ -f "$work/root/$f" ] || fail "not in the package: $f"
done
metainfo=("$work"/root/usr/share/metainfo/*.metainfo.xml)
[ -f "${metainfo[0]}" ] || fail "no AppStream metadata in the package"
appstreamcli validate --no-net "${metainfo[0]}" || fail "the AppStream metadata does not validate"
desktop-file-validate "$work/root/usr/share/applications/twinplot.desktop" || fail "the desktop entry does not validate"
version="$(dpkg-deb -f "$deb" Version)"
grep -q "<release version=\"${version%-*}\"" "${metainfo[0]}" || fail "the metadata names no release $version"
zcat "$work/root/usr/share/man/man1/twinplot.1.gz" | grep -q 'z\.txt' || fail "the manual page names no z.txt"
! readelf -S "$work/root/usr/bin/twinplot" | grep -q '\.symtab' || fail "the program is not stripped"

# Installing for real is left to a throwaway machine, where it runs as root.
if [ "$(id -u)" -ne 0 ]; then
  echo "not root: the package is not installed"
  exit 0
fi
if dpkg-query -W -f='${Status}' twinplot 2>/dev/null | grep -q 'install ok installed'; then
  fail "twinplot is installed already; purge it first"
fi
installed=yes
DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "$deb" >/dev/null
[ "$(command -v twinplot)" = /usr/bin/twinplot ] || fail "the installed program is not on the path"
[ "$(man -w twinplot)" = /usr/share/man/man1/twinplot.1.gz ] || fail "man finds no manual page"
xvfb-run -a -s "-screen 0 1280x800x24 -noreset" bash -c '
  source "$1"
  cd "$2"
  twinplot & pid=$!
  window=$(wait_for_window) || { kill $pid; exit 1; }
  kill $pid
  echo "the installed program opened its window $window"' _ "$here/x11-lib.sh" "$work" ||
  fail "the installed program showed no window"
DEBIAN_FRONTEND=noninteractive apt-get purge -y -qq twinplot >/dev/null
installed=""
[ ! -e /usr/bin/twinplot ] || fail "the purge left /usr/bin/twinplot"
echo "package: installed, started, purged"
