#!/usr/bin/env bash
# Processor load of the window program, ten seconds in each live state: meter sending, meter
# silent, meter unplugged (waiting for it to come back), port not open. Each line shows the share of one core (the goal: under 1%) and the
# longest delay with which an event was handled (a click is answered as late as that).
#   bench/cpu/run.sh [build/default]
set -euo pipefail
cd "$(dirname "$0")/../.."
build="${1:-build/default}"
bench="$build/bin/tessaro_cpu_bench"
[ -x "$bench" ] || { echo "build first: $bench is missing" >&2; exit 1; }

run() {
  if [ -n "${DISPLAY:-}" ] || [ -n "${QT_QPA_PLATFORM:-}" ]; then
    "$bench" "$@"
  else
    xvfb-run -a "$bench" "$@"
  fi
}
printf 'meter sending:  '; run --sending --seconds 10 2>/dev/null
printf 'meter silent:   '; run --silent --seconds 10 2>/dev/null
printf 'unplugged:      '; run --unplugged --seconds 10 2>/dev/null
printf 'port not open:  '; KORDEL_COM1=/nonexistent/tessaro-bench run --seconds 10 2>/dev/null
