#!/usr/bin/env bash
# The Windows part of CI. Cross-builds KORDEL.DLL and its tests with mingw-w64 for 32-bit
# (preset windows-x86) and 64-bit Windows (windows-x64), checks each DLL's export table against
# kordel/exports.txt, and runs the tests under wine against two pseudo-terminals that wine's
# port table maps as COM ports: COM1 a meter that sends display frames, COM2 a device that
# echoes what it gets (tests/kordel/windows/pty_peer.py). Then a C program is built against
# the installed kordel.h and import library, as a Windows developer builds one, and run.
# Last, tessaro-cli.exe of each build reads the Linux tessaro-sim (built with the default
# preset) on pseudo-terminals mapped as COM1 and COM2: three frames, a clean stop on Ctrl-C,
# two meters at once, and the port list.
#
#   scripts/test-windows.sh            both targets
#   scripts/test-windows.sh x86        one of them (x86 or x64)
#
# Installs what is missing first (scripts/install-deps.sh --windows). The wine prefix lives in
# a temporary folder and is made once per run; every wine call is bounded by a time-out.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"

arches=("$@")
[ "${#arches[@]}" -gt 0 ] || arches=(x86 x64)
for arch in "${arches[@]}"; do
  case "$arch" in
    x86 | x64) ;;
    *) echo "usage: $0 [x86] [x64]" >&2; exit 2 ;;
  esac
done

scripts/install-deps.sh --windows

mingw_prefix() { [ "$1" = x86 ] && echo i686-w64-mingw32 || echo x86_64-w64-mingw32; }
say() { echo "test-windows: $*"; }

# ---- Build, and check the export tables --------------------------------------------------

# The DLL's export table against kordel/exports.txt: every name, undecorated, at its ordinal,
# and nothing else. Objdump lists "[index] NAME" with ordinal = index + base.
check_exports() {
  local arch="$1" dll="build/windows-$1/bin/KORDEL.dll" dump base actual expected
  dump="$("$(mingw_prefix "$arch")-objdump" -p "$dll")"
  base="$(sed -n 's/^Export Address Table -- Ordinal Base \([0-9]*\).*/\1/p' <<<"$dump" | head -n1)"
  if [ -z "$base" ]; then
    say "$dll has no export table" >&2
    return 1
  fi
  actual="$(sed -n '/^\[Ordinal\/Name Pointer\] Table/,/^$/p' <<<"$dump" |
    sed -n 's/^[[:space:]]*\[[[:space:]]*\([0-9]*\)\][[:space:]]*\([^[:space:]]*\).*/\1 \2/p' |
    awk -v base="$base" '{print $1 + base, $2}' | sort -n)"
  expected="$(grep -v '^#' kordel/exports.txt | awk 'NF {print $1, $2}' | sort -n)"
  if [ "$actual" != "$expected" ]; then
    say "the export table of $dll differs from kordel/exports.txt" >&2
    echo "(< expected ordinal and name, > found in the DLL)" >&2
    diff <(echo "$expected") <(echo "$actual") >&2 || true
    return 1
  fi
  say "$(wc -l <<<"$actual") exports of $dll match kordel/exports.txt"
}

for arch in "${arches[@]}"; do
  cmake --preset "windows-$arch" >/dev/null
  cmake --build --preset "windows-$arch" -j "${JOBS:-6}"
  check_exports "$arch"
done

# ---- Wine and the two ports --------------------------------------------------------------

work="$(mktemp -d "${TMPDIR:-/tmp}/kordel-windows.XXXXXX")"
export WINEPREFIX="$work/wine" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
mkdir -p "$WINEPREFIX"
peer=""
sim=""
cleanup() {
  for pid in $peer $sim; do
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  done
  timeout 20 wineserver -k >/dev/null 2>&1 || true
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

# wineserver must not hold this script's output (nor, later, ctest's): a server started by a
# wine program inherits that program's output and keeps it open, and whoever reads it waits.
start_wineserver() { timeout 20 wineserver -p </dev/null >/dev/null 2>&1; }
wine_quiet() { timeout "$1" wine "${@:2}" </dev/null >/dev/null 2>&1; }

python3 tests/kordel/windows/pty_peer.py --frames COM1 --echo COM2 --ready "$work/ports" \
  --lifetime 900 &
peer=$!
for _ in $(seq 50); do
  [ -e "$work/ports" ] && break
  kill -0 "$peer" 2>/dev/null || break
  sleep 0.1
done
if [ ! -e "$work/ports" ]; then
  say "the pseudo-terminals did not open" >&2
  exit 1
fi

start_wineserver
say "making the wine prefix"
if ! timeout 180 wineboot --init </dev/null >"$work/wineboot.log" 2>&1; then
  cat "$work/wineboot.log" >&2
  say "wineboot failed" >&2
  exit 1
fi
# Maps the ports of a file of "NAME DEVICE" lines in wine's port table. Wine reads the table
# when the server starts (and then remakes the dosdevices links), so the server is restarted.
map_ports() {
  local name device link
  while read -r name device; do
    wine_quiet 60 reg add 'HKLM\Software\Wine\Ports' /v "$name" /d "$device" /f
    say "$name is $device"
  done <"$1"
  timeout 20 wineserver -k >/dev/null 2>&1 || true
  timeout 20 wineserver -w >/dev/null 2>&1 || true
  start_wineserver
  # The session's own processes start with the first program: let them start here, with
  # their output going nowhere, so that the ports' links are in place before the tests.
  wine_quiet 60 reg query 'HKLM\Software\Wine\Ports'
  while read -r name device; do
    link="$WINEPREFIX/dosdevices/${name,,}"
    for _ in $(seq 100); do
      [ "$(readlink "$link" || true)" = "$device" ] && break
      sleep 0.1
    done
    if [ "$(readlink "$link" || true)" != "$device" ]; then
      say "wine did not map $name (dosdevices/${name,,} -> $(readlink "$link" || echo nothing))" >&2
      return 1
    fi
  done <"$1"
}
map_ports "$work/ports"

# ---- The tests ---------------------------------------------------------------------------

export KORDEL_TEST_METER_PORT=COM1 KORDEL_TEST_ECHO_PORT=COM2
for arch in "${arches[@]}"; do
  say "tests of windows-$arch under wine"
  timeout 300 ctest --preset "windows-$arch"

  # A program built against the installed kordel.h and import library, outside the build.
  install="$work/install-$arch"
  cmake --install "build/windows-$arch" --prefix "$install" >/dev/null
  "$(mingw_prefix "$arch")-gcc" -std=c11 -Wall -Wextra -Werror \
    -I"$install/include" tests/kordel/windows/HostProgram.c \
    -L"$install/lib" -lKORDEL -o "$install/bin/host_program.exe"
  if ! timeout 60 wine "$install/bin/host_program.exe" COM1 COM2 </dev/null >"$work/host.out" 2>&1; then
    cat "$work/host.out" >&2
    say "the host program built against the installed import library failed ($arch)" >&2
    exit 1
  fi
  say "host program ($arch): $(wc -l <"$work/host.out") frames read through the installed import library"
done

# ---- tessaro-cli.exe against tessaro-sim ------------------------------------------------

# The simulator is the Linux program (it is the pseudo-terminal's side): a fixed display,
# mapped as COM1 in place of the peer's meter.
cmake --preset default >/dev/null
cmake --build --preset default -j "${JOBS:-6}" --target tessaro-sim
# Two meters, COM1 and COM2 (in place of the echo), for reading several meters at once.
build/default/bin/tessaro-sim --count 2 --display -1.234 --symbols "m V DC" >"$work/sim.out" 2>&1 &
sim=$!
for _ in $(seq 50); do
  [ "$(wc -l <"$work/sim.out")" -ge 2 ] && break
  sleep 0.1
done
sim_tty="$(head -n1 "$work/sim.out")"
sim_tty2="$(sed -n 2p "$work/sim.out")"
case "$sim_tty $sim_tty2" in
  /dev/*" "/dev/*) ;;
  *) cat "$work/sim.out" >&2; say "tessaro-sim did not start" >&2; exit 1 ;;
esac
printf 'COM1 %s\nCOM2 %s\n' "$sim_tty" "$sim_tty2" >"$work/sim-port"
map_ports "$work/sim-port"

expected_line="-.001234 V DC"
# The lines a run printed, without the CR of Windows' text mode.
lines_of() { tr -d '\r' <"$1"; }

for arch in "${arches[@]}"; do
  cli="build/windows-$arch/bin/tessaro-cli.exe"
  out="$work/cli-$arch.out"
  err="$work/cli-$arch.err"

  # Three frames, then the program ends by itself.
  if ! timeout 60 wine "$cli" read --count 3 </dev/null >"$out" 2>"$err"; then
    cat "$out" "$err" >&2
    say "tessaro-cli.exe read --count 3 failed ($arch)" >&2
    exit 1
  fi
  if [ "$(lines_of "$out")" != "$(printf '%s\n' "$expected_line" "$expected_line" "$expected_line")" ]; then
    say "tessaro-cli.exe read --count 3 ($arch) printed, instead of three lines '$expected_line':" >&2
    cat "$out" "$err" >&2
    exit 1
  fi

  # Reading until stopped: Ctrl-C (wine passes SIGINT on as the console's Ctrl-C) ends the
  # run cleanly, with status 0. timeout passes the signal on to wine.
  timeout 60 wine "$cli" read </dev/null >"$out" 2>"$err" &
  reader=$!
  for _ in $(seq 200); do
    [ -s "$out" ] && break
    kill -0 "$reader" 2>/dev/null || break
    sleep 0.1
  done
  kill -INT "$reader" 2>/dev/null || true
  status=0
  wait "$reader" || status=$?
  if [ "$status" -ne 0 ] || [ ! -s "$out" ] || grep -qvxF -- "$expected_line" <(lines_of "$out"); then
    cat "$out" "$err" >&2
    say "tessaro-cli.exe read did not stop cleanly on Ctrl-C ($arch, status $status)" >&2
    exit 1
  fi

  # Two meters at once, each on a thread of its own over its own slot: every line under
  # its meter's name, three of each.
  if ! timeout 60 wine "$cli" read --port a=COM1 --port b=COM2 --count 3 </dev/null >"$out" 2>"$err" ||
    [ "$(lines_of "$out" | sort)" != "$(printf '%s\n' "a: $expected_line" "a: $expected_line" \
      "a: $expected_line" "b: $expected_line" "b: $expected_line" "b: $expected_line")" ]; then
    cat "$out" "$err" >&2
    say "tessaro-cli.exe read of two meters at once failed ($arch)" >&2
    exit 1
  fi

  # The port list names COM1.
  if ! timeout 60 wine "$cli" ports </dev/null >"$out" 2>"$err" || ! grep -q '^COM1 ' "$out"; then
    cat "$out" "$err" >&2
    say "tessaro-cli.exe ports did not list COM1 ($arch)" >&2
    exit 1
  fi
  say "tessaro-cli.exe ($arch): three frames of tessaro-sim on COM1, a clean stop on Ctrl-C, two meters at once, the port list"
done
say "passed"
