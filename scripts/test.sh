#!/usr/bin/env bash
# Installs what is missing, builds and runs every test of one preset (default: "default").
#   scripts/test.sh          the normal build
#   scripts/test.sh asan     the same tests under AddressSanitizer and UndefinedBehaviorSanitizer
set -euo pipefail
cd "$(dirname "$0")/.."
preset="${1:-default}"
scripts/install-deps.sh
scripts/build.sh "$preset"
ctest --preset "$preset"
