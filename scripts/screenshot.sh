#!/usr/bin/env bash
# Makes docs/screenshot.png, the picture of the window in the README and the metainfo: Tessaro
# on a virtual X display (Xvfb, 1024x768, no window manager) reading tessaro-sim with a fixed
# display, after CONNECT was pressed. The program runs from a copy in a temporary folder, so
# its settings file there is the designed one and no tessaro.ini of the build is touched.
#   scripts/screenshot.sh [OUTPUT.png]
set -euo pipefail
cd "$(dirname "$0")/.."
out="$(realpath -m "${1:-docs/screenshot.png}")"

if [ "${TESSARO_SCREENSHOT_INSIDE:-}" != 1 ]; then
  scripts/install-deps.sh --screenshot
  scripts/build.sh default tessaro-run
  TESSARO_SCREENSHOT_INSIDE=1 exec xvfb-run -a -s "-screen 0 1024x768x24" "$0" "$out"
fi

bin="$PWD/build/default/bin"
tmp="$(mktemp -d)"
sim="" window=""
cleanup() {
  for p in $window $sim; do
    kill "$p" 2>/dev/null || true
    wait "$p" 2>/dev/null || true
  done
  rm -rf "$tmp"
}
trap cleanup EXIT
cp "$bin/tessaro" "$bin/libkordel.so" "$tmp/"

"$bin/tessaro-sim" --link "$tmp/meter" --display -1.234 --symbols "m V DC AUTO" >/dev/null 2>&1 &
sim=$!
for _ in $(seq 100); do
  [ -e "$tmp/meter" ] && break
  sleep 0.05
done

unset QT_QPA_PLATFORM
KORDEL_COM1="$tmp/meter" XDG_CONFIG_HOME="$tmp/config" TESSARO_WORKBOOK_VIEWER=none \
  "$tmp/tessaro" >"$tmp/tessaro.log" 2>&1 &
window=$!
wid="$(timeout 20 xdotool search --sync --onlyvisible --name 'Read Tessaro')"
wid="${wid%%$'\n'*}"
# CONNECT has the focus first (the tab order starts there): Space presses it.
xdotool windowfocus --sync "$wid"
xdotool key --clearmodifiers space
sleep 2
mkdir -p "$(dirname "$out")"
import -window "$wid" "$out"
echo "screenshot: $out"
