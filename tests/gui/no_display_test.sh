#!/usr/bin/env bash
# tessaro without a display says so in one line and exits with 1, instead of Qt's abort.
#   no_display_test.sh TESSARO
set -euo pipefail
tessaro="$1"
for platform in "" xcb; do
  status=0
  output="$(env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM="$platform" "$tessaro" 2>&1)" ||
    status=$?
  if [ "$status" -ne 1 ] || [ "$output" != "tessaro: no display: set DISPLAY or use xvfb-run" ]; then
    echo "QT_QPA_PLATFORM='$platform': exit $status, output:"
    echo "$output"
    exit 1
  fi
done
echo "no display: one line, exit 1"
