#!/usr/bin/env bash
# Runs KORDEL's threads test (tests/kordel/threads) many times and counts how the runs ended:
# passed, failed, crashed (ended by a signal or a sanitizer) or hung (no end within a minute).
#   scripts/stress-kordel-threads.sh                 40 runs of the default build
#   scripts/stress-kordel-threads.sh 40 asan         40 runs under AddressSanitizer
#   scripts/stress-kordel-threads.sh 10 tsan         10 runs under ThreadSanitizer
# Builds the test first. Exit status 0 when every run passed, else 1.
set -euo pipefail
cd "$(dirname "$0")/.."
runs="${1:-40}"
preset="${2:-default}"
case "$runs" in
  '' | *[!0-9]*) echo "usage: $0 [RUNS] [PRESET]" >&2; exit 2 ;;
esac
scripts/build.sh "$preset" kordel_threads_test >/dev/null
test_program="build/$preset/bin/kordel_threads_test"
log="$(mktemp "${TMPDIR:-/tmp}/kordel-threads.XXXXXX")"
trap 'rm -f "$log"' EXIT
export TSAN_OPTIONS="${TSAN_OPTIONS:-halt_on_error=1}"
passed=0 failed=0 crashed=0 hung=0
for run in $(seq "$runs"); do
  status=0
  timeout -k 5 60 "$test_program" --gtest_brief=1 >"$log" 2>&1 || status=$?
  if [ "$status" -eq 0 ]; then
    passed=$((passed + 1))
    continue
  fi
  if [ "$status" -eq 124 ] || [ "$status" -eq 137 ]; then
    hung=$((hung + 1)); kind=hung
  elif [ "$status" -gt 128 ] || grep -q 'Sanitizer' "$log"; then
    crashed=$((crashed + 1)); kind=crashed
  else
    failed=$((failed + 1)); kind=failed
  fi
  echo "run $run $kind (status $status):" >&2
  tail -n 30 "$log" >&2
done
echo "kordel threads ($preset): $runs runs, $passed passed, $failed failed, $crashed crashed, $hung hung"
[ "$passed" -eq "$runs" ]
