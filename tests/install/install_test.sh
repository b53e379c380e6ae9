#!/usr/bin/env bash
# What a user gets from an install: installs the build into a temporary prefix (or checks an
# install already made, such as the .deb's under /usr), then checks that
#   - the three programs, libkordel.so.1 with its soname, kordel.h, kordel.pc and the CMake
#     package, the desktop entry, the metainfo, the icons and the manual pages are there;
#   - the installed programs answer --version (and tessaro --help) without a display;
#   - the installed tessaro-cli loads the installed library (no LD_LIBRARY_PATH) and reads
#     the installed tessaro-sim on a pseudo-terminal;
#   - a C program builds and runs against the library with pkg-config, and with
#     find_package(Kordel) in CMake;
#   - desktop-file-validate, appstreamcli validate --no-net and man accept the files (each
#     skipped, with the reason, when the tool is missing).
#   install_test.sh BUILD_DIR
#   install_test.sh --installed PREFIX
set -euo pipefail

work="$(mktemp -d)"
sim=""
cleanup() {
  if [ -n "$sim" ]; then
    kill "$sim" 2>/dev/null || true
    wait "$sim" 2>/dev/null || true
  fi
  rm -rf "$work"
}
trap cleanup EXIT

if [ "${1:-}" = "--installed" ]; then
  prefix="$2"
else
  prefix="$work/prefix"
  cmake --install "$1" --prefix "$prefix" >/dev/null
fi
fail() {
  echo "FAIL: $*" >&2
  exit 1
}
skip() { echo "skipped: $*"; }

# --- the files
for program in tessaro tessaro-cli tessaro-sim; do
  [ -x "$prefix/bin/$program" ] || fail "bin/$program not installed"
  man_page="$prefix/share/man/man1/$program.1.gz"
  [ -f "$man_page" ] || fail "share/man/man1/$program.1.gz not installed"
done
pc="$(find "$prefix/lib" "$prefix/lib64" "$prefix/share" -name kordel.pc -print -quit 2>/dev/null)"
[ -n "$pc" ] || fail "kordel.pc not installed"
export PKG_CONFIG_PATH="$(dirname "$pc")"
libdir="$(pkg-config --variable=libdir kordel)"
[ -f "$(pkg-config --variable=includedir kordel)/kordel.h" ] || fail "kordel.h not installed"
readelf -d "$libdir/libkordel.so.1" | grep -q 'SONAME.*\[libkordel\.so\.1\]' ||
  fail "$libdir/libkordel.so.1 has no soname libkordel.so.1"
[ -f "$libdir/cmake/Kordel/KordelConfig.cmake" ] || fail "KordelConfig.cmake not installed"
desktop="$prefix/share/applications/org.example.tessaro.desktop"
metainfo="$prefix/share/metainfo/org.example.tessaro.metainfo.xml"
[ -f "$desktop" ] || fail "the desktop entry is not installed"
[ -f "$metainfo" ] || fail "the metainfo is not installed"
[ -f "$prefix/share/icons/hicolor/scalable/apps/tessaro.svg" ] || fail "tessaro.svg not installed"
for size in 16 32 48 64 128 256; do
  png="$prefix/share/icons/hicolor/${size}x${size}/apps/tessaro.png"
  [ -f "$png" ] || fail "the ${size}x${size} icon is not installed"
  # The PNG header's width and height, 4 bytes each from byte 16.
  dimensions="$(od -An -tu1 -j16 -N8 "$png" | awk '{print $3 * 256 + $4 "x" $7 * 256 + $8}')"
  [ "$dimensions" = "${size}x${size}" ] || fail "the ${size}x${size} icon is $dimensions"
done

# --- the installed programs answer without a window or a display
for program in tessaro tessaro-cli tessaro-sim; do
  version="$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$prefix/bin/$program" --version)" ||
    fail "$program --version failed"
  [[ "$version" == "$program "[0-9]* ]] || fail "$program --version said '$version'"
done
env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$prefix/bin/tessaro" --help |
  grep -q '^usage: tessaro' || fail "tessaro --help"

# --- the installed programs find the installed library
sim_link="$work/meter"
"$prefix/bin/tessaro-sim" --link "$sim_link" --display 1.234 --symbols "V DC" >/dev/null 2>&1 &
sim=$!
for _ in $(seq 100); do
  [ -e "$sim_link" ] && break
  sleep 0.05
done
[ -e "$sim_link" ] || fail "the installed tessaro-sim made no pseudo-terminal"
line="$(env -u LD_LIBRARY_PATH LD_DEBUG=files LD_DEBUG_OUTPUT="$work/ld" KORDEL_COM1="$sim_link" \
  "$prefix/bin/tessaro-cli" read --count 1)" || fail "the installed tessaro-cli read failed"
[ "$line" = "1.234 V DC" ] || fail "the installed tessaro-cli read '$line'"
loaded="$(grep -ho 'calling init: [^ ]*libkordel[^ ]*' "$work"/ld.* | head -n1)"
loaded="$(readlink -f "${loaded#calling init: }")"
[ "$loaded" = "$(readlink -f "$libdir/libkordel.so.1")" ] ||
  fail "tessaro-cli did not load the installed library but '$loaded'"

# --- a C program against the installed library: pkg-config, then find_package(Kordel)
cat >"$work/prog.c" <<'PROG'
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
cc -std=c11 -Wall -Wextra -Werror "$work/prog.c" -o "$work/prog" $(pkg-config --cflags --libs kordel)
[ "$(LD_LIBRARY_PATH="$libdir" "$work/prog")" = "kordel ok" ] || fail "the pkg-config build"

mkdir -p "$work/cmake-user"
cat >"$work/cmake-user/CMakeLists.txt" <<'LISTS'
cmake_minimum_required(VERSION 3.16)
project(KordelUser C)
find_package(Kordel 1 REQUIRED)
add_executable(prog ../prog.c)
target_link_libraries(prog PRIVATE Kordel::kordel)
LISTS
cmake -S "$work/cmake-user" -B "$work/cmake-user/build" -DCMAKE_PREFIX_PATH="$prefix" >/dev/null ||
  fail "find_package(Kordel) against $prefix"
cmake --build "$work/cmake-user/build" >/dev/null || fail "the find_package(Kordel) build"
[ "$("$work/cmake-user/build/prog")" = "kordel ok" ] || fail "the find_package(Kordel) program"

# --- the desktop files and the manual pages, as their tools see them
if command -v desktop-file-validate >/dev/null; then
  desktop-file-validate "$desktop" || fail "desktop-file-validate $desktop"
else
  skip "desktop-file-validate is missing (Debian desktop-file-utils)"
fi
if command -v appstreamcli >/dev/null; then
  appstreamcli validate --no-net "$metainfo" >"$work/appstream" 2>&1 ||
    { cat "$work/appstream"; fail "appstreamcli validate $metainfo"; }
else
  skip "appstreamcli is missing (Debian appstream)"
fi
if command -v man >/dev/null; then
  for program in tessaro tessaro-cli tessaro-sim; do
    page="$(MANWIDTH=80 man -l "$prefix/share/man/man1/$program.1.gz" 2>"$work/man.err")"
    [ ! -s "$work/man.err" ] || { cat "$work/man.err"; fail "man -l $program.1.gz warns"; }
    grep -q "^NAME" <<<"$page" && grep -q "$program - " <<<"$page" ||
      fail "the manual page of $program has no NAME line"
  done
else
  skip "man is missing (Debian man-db)"
fi
echo "install ok: $prefix"
