#!/usr/bin/env bash
# Installs what is missing, builds the library, the window and the simulator (the target
# tessaro-run, nothing else), and starts Tessaro on the built-in simulated meter: tessaro-sim
# sends display frames on a pseudo-terminal that Tessaro opens as COM1.
# Arguments are passed to tessaro-sim (see build/default/bin/tessaro-sim --help).
set -euo pipefail
cd "$(dirname "$0")/.."

# The window needs a display: the platform Qt would use (QT_QPA_PLATFORM, a list separated by
# ';', else X11 or Wayland) must be one without a display server or have its own.
has_display() {
  local platform="${QT_QPA_PLATFORM:-}" entry name named=""
  local -a entries=()
  IFS=';' read -ra entries <<<"$platform"
  for entry in "${entries[@]}"; do
    name="${entry%%:*}"
    [ -n "$name" ] || continue
    named=1
    case "$name" in
      xcb) [ -n "${DISPLAY:-}" ] && return 0 ;;
      wayland*) [ -n "${WAYLAND_DISPLAY:-}" ] && return 0 ;;
      *) return 0 ;;
    esac
  done
  [ -z "$named" ] && [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]
}
if ! has_display; then
  echo "tessaro: no display: set DISPLAY or use xvfb-run" >&2
  exit 1
fi

scripts/install-deps.sh
scripts/build.sh default tessaro-run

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
trap 'exit 130' INT TERM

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

echo "Simulated meter on $link (COM1). Press CONNECT in Tessaro."
KORDEL_COM1="$link" "$bin/tessaro"
