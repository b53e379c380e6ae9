#!/usr/bin/env bash
# Installs the build into a temporary prefix and builds box_demo.c against it with the
# README's command, then runs it: what a new user does with the installed library.
#   build_installed.sh BUILD_DIR
set -euo pipefail
build_dir="$1"
here="$(cd "$(dirname "$0")" && pwd)"
prefix="$(mktemp -d)"
trap 'rm -rf "$prefix"' EXIT

cmake --install "$build_dir" --prefix "$prefix" >/dev/null
pc="$(find "$prefix" -name kordel.pc -print -quit)"
export PKG_CONFIG_PATH="$(dirname "$pc")"
cd "$prefix"
cp "$here/box_demo.c" .
# shellcheck disable=SC2046
cc box_demo.c $(pkg-config --cflags --libs kordel) -o box_demo
LD_LIBRARY_PATH="$(pkg-config --variable=libdir kordel)" ./box_demo 2
