#!/usr/bin/env bash
# Builds the Debian package from this build tree, checks it with lintian, installs it, starts the
# installed program under Xvfb with a throwaway data folder, sees its window with the desktop
# entry's title, class and an icon, then removes the package again.
#   install_test.sh BUILD_FOLDER APP_ID
# Exits 77 (skipped) without root, since it installs into the system.
set -euo pipefail
build=$1
app_id=$2
package=korrowin

if [ "$(id -u)" -ne 0 ]; then
  echo "skipped: installing the package needs root"
  exit 77
fi
if dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'; then
  echo "FAIL: $package is installed already; this test would remove it afterwards"
  exit 1
fi

work=$(mktemp -d)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  if dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'; then
    dpkg --purge "$package" >/dev/null
  fi
  rm -rf "$work"
}
trap cleanup EXIT
step() { echo "== $*"; }
fail() {
  echo "FAIL: $*"
  exit 1
}

step "package"
(cd "$build" && cpack -G DEB -B "$work/package" >/dev/null)
deb=$(ls "$work"/package/*.deb)
dpkg-deb --info "$deb" | sed -n 's/^ \(Package\|Version\|Depends\):/  \1:/p'
lintian --fail-on error "$deb" || fail "lintian reports errors"
# The reports draw with Qt Charts and the register prints through Qt PrintSupport: the package
# must pull both in.
for library in libqt6charts6 libqt6printsupport6; do
  dpkg-deb --field "$deb" Depends | grep -q "$library" || fail "Depends does not name $library"
done

step "install"
DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "$deb" >/dev/null
for installed in /usr/bin/korrowin "/usr/share/applications/$app_id.desktop" \
  "/usr/share/metainfo/$app_id.metainfo.xml" "/usr/share/icons/hicolor/scalable/apps/$app_id.svg" \
  "/usr/share/icons/hicolor/48x48/apps/$app_id.png" /usr/share/man/man1/korrowin.1.gz; do
  [ -f "$installed" ] || fail "$installed not installed"
done
desktop-file-validate "/usr/share/applications/$app_id.desktop"
exec_line=$(sed -n 's/^Exec=//p' "/usr/share/applications/$app_id.desktop")
entry_name=$(sed -n 's/^Name=//p' "/usr/share/applications/$app_id.desktop")
wm_class=$(sed -n 's/^StartupWMClass=//p' "/usr/share/applications/$app_id.desktop")

step "start under Xvfb"
Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3>"$work/display" >"$work/xvfb.log" 2>&1 &
pids+=($!)
for _ in $(seq 1 60); do
  [ -s "$work/display" ] && break
  sleep 0.5
done
[ -s "$work/display" ] || fail "Xvfb did not start: $(cat "$work/xvfb.log")"
export DISPLAY=":$(head -n 1 "$work/display")"
unset WAYLAND_DISPLAY QT_QPA_PLATFORM
mkdir -p "$work/data" "$work/config" "$work/runtime"
chmod 0700 "$work/runtime"
# The program as the desktop entry starts it, on a throwaway data folder.
XDG_DATA_HOME="$work/data" XDG_CONFIG_HOME="$work/config" XDG_RUNTIME_DIR="$work/runtime" \
  HOME="$work" $exec_line >"$work/program.log" 2>&1 &
pids+=($!)
program=$!

window=""
for _ in $(seq 1 60); do
  kill -0 "$program" 2>/dev/null || fail "the program ended: $(cat "$work/program.log")"
  window=$(xdotool search --onlyvisible --classname '^korrowin$' 2>/dev/null | head -n 1 || true)
  [ -n "$window" ] && break
  sleep 0.5
done
[ -n "$window" ] || fail "no window appeared within 30 s: $(cat "$work/program.log")"

title=$(xdotool getwindowname "$window")
[ "$title" = "$entry_name" ] || fail "window title '$title', desktop entry Name '$entry_name'"
xprop -id "$window" WM_CLASS | grep -q "\"korrowin\", \"$wm_class\"" ||
  fail "window class $(xprop -id "$window" WM_CLASS), desktop entry StartupWMClass $wm_class"
# The icon is a property the program sets on its window; the window may be seen mapped a moment
# before the property arrives, and on a busy machine that moment has outlasted 10 s.
for _ in $(seq 1 60); do
  xprop -id "$window" _NET_WM_ICON | grep -q 'CARDINAL' && break
  sleep 0.5
done
xprop -id "$window" _NET_WM_ICON | grep -q 'CARDINAL' || fail "the window has no icon"
echo "  window $window: title '$title', class $wm_class, with an icon"

# Something is drawn: the window's picture is not a single colour.
sleep 1
import -window "$window" "$work/window.png"
spread=$(identify -format '%[fx:standard_deviation]' "$work/window.png")
awk -v spread="$spread" 'BEGIN { exit !(spread > 0.01) }' ||
  fail "the window looks blank (colour spread $spread)"
[ -f "$work/data/Korrowin/Vellamoor/vellamoor.db" ] ||
  fail "no database in the throwaway data folder: $(find "$work/data" -type f)"

step "remove"
kill "$program"
dpkg --purge "$package" >/dev/null
[ ! -e /usr/bin/korrowin ] || fail "/usr/bin/korrowin left behind"
echo "ok: installed, started, seen and removed"
