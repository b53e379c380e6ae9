#!/usr/bin/env bash
# How long ./scripts/start.sh takes from a fresh clone until Tessaro's window is on the screen
# (goal: under 20 s): the checkout's HEAD (or REV) is cloned into a temporary folder, and
# start.sh runs there under Xvfb until the window "Read Tessaro" is mapped; then the window and
# the simulator are stopped and the clone removed. Prints the seconds until the window showed
# and until the window program was built, and the processor time of the build. The machine's
# other load shows in the figures: run it twice, or on a quiet machine.
#   bench/start/run.sh [REV]
set -euo pipefail
cd "$(dirname "$0")/../.."
rev="${1:-HEAD}"
for tool in xvfb-run xwininfo git; do
  command -v "$tool" >/dev/null || { echo "bench/start/run.sh needs $tool (xvfb, x11-utils, git)" >&2; exit 1; }
done

tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
git clone --quiet "$PWD" "$tmp/tessaro"
git -C "$tmp/tessaro" checkout --quiet "$rev"

cat >"$tmp/inside.sh" <<'INSIDE'
set -u
cd "$1"
now() { date +%s.%N; }
start=$(now)
./scripts/start.sh >"$2/start.log" 2>&1 &
script=$!
built=""
until xwininfo -root -tree 2>/dev/null | grep -q '"Read Tessaro'; do
  if ! kill -0 "$script" 2>/dev/null; then
    echo "start.sh ended before the window showed:" >&2
    cat "$2/start.log" >&2
    exit 1
  fi
  [ -n "$built" ] || { [ -x build/default/bin/tessaro ] && built=$(now); }
  sleep 0.05
done
shown=$(now)
# The window first, then start.sh stops the simulator as it ends.
for child in $(pgrep -P "$script"); do kill -TERM "$child" 2>/dev/null || true; done
wait "$script" 2>/dev/null || true
awk -v s="$start" -v b="${built:-$shown}" -v w="$shown" \
  'BEGIN { printf "window shown after %.1f s (tessaro built after %.1f s)\n", w - s, b - s }'
INSIDE
xvfb-run -a bash "$tmp/inside.sh" "$tmp/tessaro" "$tmp"
log="$tmp/tessaro/build/default/.ninja_log"
[ -f "$log" ] && awk 'NR > 1 { n++; s += $2 - $1 } END { printf "build: %d steps, %.0f s of processor time\n", n, s / 1000 }' "$log"
echo "load average now: $(cut -d' ' -f1-3 /proc/loadavg)"
