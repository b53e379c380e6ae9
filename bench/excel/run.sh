#!/usr/bin/env bash
# F6 on big series: one F6 of 1,000,000 samples, and the tenth F6 of 100,000-sample series (ten
# sheets in the workbook). Goals: each under 2 s and under 150 MB peak memory.
#   bench/excel/run.sh [build/default]
set -euo pipefail
cd "$(dirname "$0")/../.."
build="${1:-build/default}"
bench="$build/bin/tessaro_f6_bench"
[ -x "$bench" ] || { echo "build first: $bench is missing" >&2; exit 1; }
"$bench" one 1000000
"$bench" tenth 100000
