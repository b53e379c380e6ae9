#!/usr/bin/env bash
# The clipboard viewer with 1,000,000 lines: time to open (goal: under 0.5 s) and to scroll.
#   bench/viewer/run.sh [build/default]
set -euo pipefail
cd "$(dirname "$0")/../.."
build="${1:-build/default}"
bench="$build/bin/tessaro_viewer_bench"
[ -x "$bench" ] || { echo "build first: $bench is missing" >&2; exit 1; }
if [ -n "${DISPLAY:-}" ] || [ -n "${QT_QPA_PLATFORM:-}" ]; then
  "$bench" 1000000 2>/dev/null
else
  xvfb-run -a "$bench" 1000000 2>/dev/null
fi
