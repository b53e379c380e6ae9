#!/usr/bin/env bash
# Installs what is missing, builds, and starts Tessaro on the built-in simulated meter:
# tessaro-sim sends display frames on a pseudo-terminal that Tessaro opens as COM1.
# Arguments are passed to tessaro-sim (see build/default/bin/tessaro-sim --help).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/build.sh default

bin="$PWD/build/default/bin"
tmp="$(mktemp -d)"
link="$tmp/meter"
"$bin/tessaro-sim" --link "$link" "$@" >"$tmp/sim.log" 2>&1 &
sim=$!
stop_sim() {
  kill "$sim" 2>/dev/null || true
  wait "$sim" 2>/dev/null || true
  rm -rf "$tmp"
}
trap stop_sim EXIT

# The simulator makes the link as soon as its pseudo-terminal is open.
for _ in $(seq 50); do
  [ -e "$link" ] && break
  kill -0 "$sim" 2>/dev/null || break
  sleep 0.1
done
if [ ! -e "$link" ]; then
  echo "tessaro-sim did not start:" >&2
  cat "$tmp/sim.log" >&2
  exit 1
fi

if [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
  echo "No display found (DISPLAY is not set): run this on a desktop, or under xvfb-run." >&2
fi
echo "Simulated meter on $link (COM1). Press CONNECT in Tessaro."
KORDEL_COM1="$link" "$bin/tessaro"
