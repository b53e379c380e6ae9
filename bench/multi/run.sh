#!/usr/bin/env bash
# tessaro-cli read with eight meters in one process against one meter: latency ratio and
# processor load, measured in one run (bench/multi/CMakeLists.txt says what and the goals).
# The machine's other load shows in the figures: run it twice, or on a quiet machine.
#   bench/multi/run.sh [build/default] [seconds]
set -euo pipefail
cd "$(dirname "$0")/../.."
build="${1:-build/default}"
bench="$build/bin/multi_meter_bench"
[ -x "$bench" ] || { echo "build first: $bench is missing" >&2; exit 1; }
exec "$bench" "${2:-10}"
