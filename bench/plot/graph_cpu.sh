#!/usr/bin/env bash
# Processor load of the graph window fed 10 readings a second with 864,000 readings (a day)
# loaded, offscreen: the whole run in view, then following the last minute. Goal: under 2% of a
# core.
#   bench/plot/graph_cpu.sh [build/default] [seconds]
# On a display server instead: QT_QPA_PLATFORM=xcb xvfb-run -a bench/plot/graph_cpu.sh
set -euo pipefail
cd "$(dirname "$0")/../.."
build="${1:-build/default}"
seconds="${2:-20}"
bench="$build/bin/graph_cpu_bench"
[ -x "$bench" ] || { echo "build first: $bench is missing" >&2; exit 1; }
export QT_QPA_PLATFORM="${QT_QPA_PLATFORM:-offscreen}"
"$bench" --seconds "$seconds" 2>/dev/null
"$bench" --seconds "$seconds" --follow 60 2>/dev/null
