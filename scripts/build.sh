#!/usr/bin/env bash
# Configures and builds one preset (default: "default"); further arguments name the targets
# to build (default: all of them). JOBS sets the parallel jobs (default: one per processor).
#   scripts/build.sh                      everything of the default preset
#   scripts/build.sh default tessaro-run  only the library, the window and the simulator
set -euo pipefail
cd "$(dirname "$0")/.."
preset="${1:-default}"
shift || true
targets=()
for t in "$@"; do targets+=(--target "$t"); done
cmake --preset "$preset" >/dev/null
cmake --build --preset "$preset" -j "${JOBS:-$(nproc)}" "${targets[@]}"
