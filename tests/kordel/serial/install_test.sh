#!/usr/bin/env bash
# Installs the build into a temporary prefix and builds a C program against the installed
# library with nothing but pkg-config, as a user of the library would.
#   install_test.sh BUILD_DIR
set -euo pipefail
build_dir="$1"
prefix="$(mktemp -d)"
trap 'rm -rf "$prefix"' EXIT

cmake --install "$build_dir" --prefix "$prefix" >/dev/null
pc="$(find "$prefix" -name kordel.pc -print -quit)"
[ -n "$pc" ] || { echo "kordel.pc not installed"; exit 1; }
export PKG_CONFIG_PATH="$(dirname "$pc")"
libdir="$(pkg-config --variable=libdir kordel)"
test -f "$(pkg-config --variable=includedir kordel)/kordel.h"
readelf -d "$libdir/libkordel.so" | grep -q 'SONAME.*libkordel\.so\.1'

cat >"$prefix/prog.c" <<'PROG'
#include <kordel.h>
#include <stdio.h>

int main(void) {
    if (STRLENGTH(5) != 14 || READBYTE() != -1 || IX_CLOSECOM(8) != -1) {
        return 1;
    }
    TIMEINIT();
    DELAY(1);
    if (TIMEREAD() < 1 || TIME() < 0.001) {
        return 1;
    }
    puts("kordel ok");
    return 0;
}
PROG
# shellcheck disable=SC2046
cc -std=c11 -Wall -Wextra -Werror "$prefix/prog.c" -o "$prefix/prog" $(pkg-config --cflags --libs kordel)
LD_LIBRARY_PATH="$libdir" "$prefix/prog"
