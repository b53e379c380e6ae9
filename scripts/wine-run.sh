#!/usr/bin/env bash
# Runs a Windows program under wine, as ctest does for the Windows presets (the toolchain files
# make this the emulator). A wineserver is started first, with its output sent nowhere: a server
# that wine starts on its own inherits the program's output and keeps it open, and a reader of
# that output (ctest) then waits for ever. The server ends 10 s after its last program unless
# another holds it (scripts/test-windows.sh starts a persistent one).
export WINEDEBUG="${WINEDEBUG:--all}"
timeout 20 wineserver -p10 </dev/null >/dev/null 2>&1 || true
exec wine "$@"
