#!/usr/bin/env bash
# tessaro-cli publish under load, into one local mosquitto, with a subscriber (mosquitto_sub)
# that times every message. Prints its figures; not run in CI.
#
#   bench/publish/run.sh [build/default] [SECONDS] [OUTAGE_SECONDS] [METERS]
#
# The subscriber is build/.../bin/publish_bench_subscriber (libmosquitto), which keeps what it
# gets in memory and writes it at the end, so that its own work stays out of the times.
#
# 1. Many meters: tessaro-sim --count METERS (default 100; a frame every 100 ms each), read by
#    publish processes of 8 meters each (13 for 100, the last with 4) for SECONDS (default 300): readings lost and out of
#    order per meter (goal 0), the publishers' processor load per meter (goal < 0.5 % of a
#    core), and frame -> message at the subscriber, median (goal < 5 ms; the payload's time,
#    taken when the frame was read, against the subscriber's clock).
# 2. An outage: 8 meters at 10 frames/s in one publisher, the broker stopped for
#    OUTAGE_SECONDS (default 600) and started again: readings lost (goal 0) and how long the
#    backlog took to arrive after the broker's return (goal < 30 s) while new readings go on.
#
# The machine's other load shows in the figures. Short runs: bench/publish/run.sh "" 30 60
set -euo pipefail
cd "$(dirname "$0")/../.."
build="${1:-build/default}"
[ -n "$build" ] || build=build/default
seconds="${2:-300}"
outage="${3:-600}"
count="${4:-100}"
cli="$PWD/$build/bin/tessaro-cli"
sim="$PWD/$build/bin/tessaro-sim"
subscriber="$PWD/$build/bin/publish_bench_subscriber"
for program in "$cli" "$sim" "$subscriber"; do
  [ -x "$program" ] || { echo "build first: $program is missing" >&2; exit 1; }
done
mosquitto="$(command -v mosquitto || echo /usr/sbin/mosquitto)"
for tool in "$mosquitto" python3; do
  command -v "$tool" >/dev/null || { echo "missing: $tool (scripts/install-deps.sh)" >&2; exit 1; }
done

work="$(mktemp -d)"
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

port="$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])')"
cat > "$work/mosquitto.conf" <<CONF
listener $port 127.0.0.1
allow_anonymous true
persistence true
persistence_location $work/
max_queued_messages 0
max_inflight_messages 100
user $(id -un)
CONF
start_broker() {
  "$mosquitto" -c "$work/mosquitto.conf" >>"$work/mosquitto.log" 2>&1 &
  broker=$!
  pids+=("$broker")
  for _ in $(seq 100); do
    (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null && return 0
    sleep 0.05
  done
  echo "mosquitto did not start" >&2; cat "$work/mosquitto.log" >&2; exit 1
}
# Reads the subscriber's lines (receive time, topic, payload) and prints the figures.
analyse() {
  python3 - "$@" <<'PY'
import json, statistics, sys
messages, expected = sys.argv[1], int(sys.argv[2])
restart = float(sys.argv[3]) if len(sys.argv) > 3 else None
from datetime import datetime
meters = {}
latencies = []
for line in open(messages, encoding="utf-8", errors="replace"):
    parts = line.rstrip("\n").split(" ", 2)
    if len(parts) < 3 or not parts[1].endswith("/reading"):
        continue
    received, topic, payload = float(parts[0]), parts[1], parts[2]
    try:
        reading = json.loads(payload)
    except ValueError:
        continue
    read = datetime.fromisoformat(reading["time"]).timestamp()
    meters.setdefault(topic, []).append((reading["seq"], read, received))
    if restart is None or read > restart + 5:
        latencies.append((received - read) * 1000)
lost = disorder = duplicates = total = 0
backlog = 0.0
for topic, got in meters.items():
    seqs = [s for s, _, _ in got]
    seen = set()
    last = 0
    for s in seqs:
        if s in seen:
            duplicates += 1
            continue
        seen.add(s)
        if s < last:
            disorder += 1
        last = max(last, s)
    total += len(seen)
    lost += max(seen) - len(seen)  # the seqs below the highest that never came
    if restart is not None:
        waiting = [r for s, t, r in got if t < restart]
        if waiting:
            backlog = max(backlog, max(waiting) - restart)
print(f"  meters seen            {len(meters)} of {expected}")
print(f"  readings received      {total} ({duplicates} twice)")
print(f"  readings lost          {lost}   (goal 0)")
print(f"  out of order           {disorder}   (goal 0)")
if latencies:
    print(f"  frame -> message       median {statistics.median(latencies):.2f} ms, "
          f"95th percentile {sorted(latencies)[int(len(latencies) * 0.95)]:.2f} ms   (goal: median < 5 ms)")
if restart is not None:
    print(f"  backlog sent within    {backlog:.1f} s of the broker's return   (goal < 30 s)")
PY
}
cpu_ticks() {  # utime + stime of the processes, in clock ticks
  local sum=0 pid
  for pid in "$@"; do
    read -r -a f < "/proc/$pid/stat"
    sum=$((sum + f[13] + f[14]))
  done
  echo "$sum"
}

start_broker
start_subscriber() {
  "$subscriber" "$port" "$work/messages.txt" 'tessaro/#' &
  subscriber_pid=$!
  pids+=("$subscriber_pid")
  sleep 0.5
}
stop_subscriber() {
  kill -TERM "$subscriber_pid"
  wait "$subscriber_pid" || true
}
start_subscriber

processes=$(( (count + 7) / 8 ))
echo "== $count meters, $processes publish processes, $seconds s"
mkdir -p "$work/meters"
"$sim" --count "$count" --link-dir "$work/meters" --period 100 >/dev/null &
sim_pid=$!
pids+=("$sim_pid")
for _ in $(seq 100); do [ -e "$work/meters/meter$count" ] && break; sleep 0.05; done
publishers=()
for p in $(seq 0 $((processes - 1))); do
  args=()
  for k in $(seq $((p * 8 + 1)) $((p * 8 + 8))); do
    [ "$k" -le "$count" ] && args+=(--port "$work/meters/meter$k")
  done
  XDG_DATA_HOME="$work/data" "$cli" publish --broker "mqtt://127.0.0.1:$port" --no-discovery \
    "${args[@]}" 2>>"$work/publish.err" &
  publishers+=("$!")
  pids+=("$!")
done
sleep 2
before="$(cpu_ticks "${publishers[@]}")"
sleep "$seconds"
after="$(cpu_ticks "${publishers[@]}")"
for pid in "${publishers[@]}"; do kill -TERM "$pid"; done
for pid in "${publishers[@]}"; do wait "$pid" || true; done
sleep 1
stop_subscriber
hz="$(getconf CLK_TCK)"
python3 -c "print(f'  processor load         {($after - $before) / $hz / $seconds * 100 / $count:.3f} % of a core per meter   (goal < 0.5 %)')"
analyse "$work/messages.txt" "$count"
kill "$sim_pid" 2>/dev/null || true

echo "== 8 meters at 10 frames/s, the broker stopped for $outage s"
rm -f "$work/messages.txt"
rm -rf "$work/data"
start_subscriber
mkdir -p "$work/eight"
"$sim" --count 8 --link-dir "$work/eight" --period 100 >/dev/null &
pids+=("$!")
for _ in $(seq 100); do [ -e "$work/eight/meter8" ] && break; sleep 0.05; done
args=()
for k in $(seq 8); do args+=(--port "outage$k=$work/eight/meter$k"); done
XDG_DATA_HOME="$work/data" "$cli" publish --broker "mqtt://127.0.0.1:$port" --no-discovery \
  "${args[@]}" 2>>"$work/outage.err" &
publisher=$!
pids+=("$publisher")
sleep 5
kill -TERM "$broker"; wait "$broker" || true
sleep "$outage"
restart="$(date +%s.%N)"
start_broker
sleep 45
kill -TERM "$publisher"; wait "$publisher" || true
sleep 1
stop_subscriber
analyse "$work/messages.txt" 8 "$restart"
