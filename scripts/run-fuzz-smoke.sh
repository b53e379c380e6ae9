#!/usr/bin/env bash
# Builds the reading engine's fuzz targets with clang (preset "fuzz") and runs each for a
# bounded number of inputs (default 20000; first argument to change it). Fails on the first
# crash, sanitizer report or malformed result.
set -euo pipefail
cd "$(dirname "$0")/.."
runs="${1:-20000}"
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz --target reader_fuzzers -j "$(nproc)"

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
# Seeds: a frame of 1.234 V DC (two bytes a read: flags, byte), and a few number texts.
mkdir -p "$work/ReadFrameFuzz" "$work/LeadingNumberFuzz" "$work/NumberTextFuzz"
printf '\0\x17\0\x20\0\x35\0\x4d\0\x5b\0\x61\0\x7f\0\x82\0\x97\0\xa0\0\xb0\0\xc0\0\xd4\0\xe8' \
  >"$work/ReadFrameFuzz/frame"
printf ' 1.234E-09' >"$work/LeadingNumberFuzz/exponent"
printf ' -1 2 .3D+4x' >"$work/LeadingNumberFuzz/blanks"
printf '1E999' >"$work/LeadingNumberFuzz/overflow"
printf '\x58\x39\xb4\xc8\x76\xbe\xf3\x3f\x00\x00\x80\x3f\x02' >"$work/NumberTextFuzz/value"

for target in ReadFrameFuzz LeadingNumberFuzz NumberTextFuzz; do
  echo "== $target ($runs runs)"
  mkdir -p build/fuzz/artifacts
  "build/fuzz/bin/$target" -runs="$runs" -max_len=1024 -artifact_prefix=build/fuzz/artifacts/ \
    "$work/$target" 2>&1 | tail -n 3
done
