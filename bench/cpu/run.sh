#!/usr/bin/env bash
# Processor load of the window program, ten seconds in each live state: meter sending at its
# usual pace and at ten frames a second (alone, in a series at dt 0.1 s, with the graph open and
# a day of readings in it, the whole day in view or the last minute), meter silent, meter
# unplugged (waiting for it to come back), port not open. Each line shows the share of one core
# (the goals at ten frames a second: under 1% without the graph, under 2% with it) and the
# longest delay with which an event was handled (a click is answered as late as that). The
# machine's other load shows in the figures: run it twice, or on a quiet machine.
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
ten=(--sending --moving --period 100 --seconds 10)
printf 'meter sending:              '; run --sending --seconds 10 2>/dev/null
printf '10 frames/s:                '; run "${ten[@]}" 2>/dev/null
printf '10 frames/s, series 0.1 s:  '; run "${ten[@]}" --series 0.1 2>/dev/null
printf '10 frames/s, graph:         '; run "${ten[@]}" --graph 864000 2>/dev/null
printf '10 frames/s, graph follows: '; run "${ten[@]}" --graph 864000 --follow 60 2>/dev/null
printf '10 frames/s, series+graph:  '; run "${ten[@]}" --series 0.1 --graph 864000 2>/dev/null
printf 'meter silent:               '; run --silent --seconds 10 2>/dev/null
printf 'unplugged:                  '; run --unplugged --seconds 10 2>/dev/null
printf 'port not open:              '; KORDEL_COM1=/nonexistent/tessaro-bench run --seconds 10 2>/dev/null
