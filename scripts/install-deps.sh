#!/usr/bin/env bash
# Installs every Debian package the build, the tests and the tools need.
# Safe to run again: packages already present are left as they are.
#   scripts/install-deps.sh            the Linux build, its tests and tools
#   scripts/install-deps.sh --windows  the same, plus the Windows cross build and wine to run
#                                      its tests (adds the i386 architecture for wine32)
#   scripts/install-deps.sh --package  the same, plus what scripts/package.sh needs (lintian)
#   scripts/install-deps.sh --screenshot  the same, plus what scripts/screenshot.sh needs
set -euo pipefail

windows=0
package=0
screenshot=0
for arg in "$@"; do
  case "$arg" in
    --windows) windows=1 ;;
    --package) package=1 ;;
    --screenshot) screenshot=1 ;;
    *) echo "usage: $0 [--windows] [--package] [--screenshot]" >&2; exit 2 ;;
  esac
done

packages=(
  # build
  cmake ninja-build g++ pkg-config clang clang-format libclang-rt-dev
  # the linker of the Linux builds (lld links the window in a fraction of the GNU linker's time)
  lld
  # tests and benchmarks
  libgtest-dev libgmock-dev libbenchmark-dev
  # the cross-check of the number rules against a second implementation
  python3
  # Tessaro: Qt 6 widgets, the spreadsheet writer, fonts, a display server for screenshots
  qt6-base-dev qt6-base-dev-tools libqt6test6 libgl-dev libxlsxwriter-dev libzip-dev zlib1g-dev
  # USB HID meter cables (HE2325U, CH9325)
  libhidapi-dev
  fonts-liberation xvfb xauth unzip
  # the live graph: Qt Charts (its CMake package needs Qt OpenGL), Qt SVG for the SVG image
  qt6-charts-dev libqt6opengl6-dev qt6-svg-dev
  # the manual pages and the icon's PNG sizes; checks of the desktop entry and the metainfo
  scdoc librsvg2-bin desktop-file-utils appstream
  # number-rule tests under a decimal-comma locale
  locales
  # the serial port list (tessaro-cli ports, the window's port dialog)
  libudev-dev
  # tessaro-cli publish: the MQTT client library; its tests' broker, its password tool and the
  # test CA's certificates
  libmosquitto-dev mosquitto openssl
)
if [ "$windows" -eq 1 ]; then
  packages+=(
    # KORDEL.DLL for 32-bit and 64-bit Windows
    g++-mingw-w64-i686 gcc-mingw-w64-i686 binutils-mingw-w64-i686
    g++-mingw-w64-x86-64 gcc-mingw-w64-x86-64 binutils-mingw-w64-x86-64
    # GoogleTest's sources, built with the cross compilers for the Windows tests
    googletest
    # running the Windows tests: wine for 32-bit (wine32, from the i386 architecture) and
    # 64-bit programs
    wine wine32:i386 wine64
  )
fi
# cpack's Depends (dpkg-shlibdeps) and its look at the files (file), the package's check, and
# man to read the installed pages
[ "$package" -eq 0 ] || packages+=(dpkg-dev file lintian man-db)
# a key press on CONNECT under Xvfb, and the picture of the window
[ "$screenshot" -eq 0 ] || packages+=(xdotool imagemagick)

sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"

updated=0
if [ "$windows" -eq 1 ] && ! dpkg --print-foreign-architectures | grep -qx i386; then
  $sudo dpkg --add-architecture i386
  $sudo apt-get update -qq
  updated=1
fi

# One question to dpkg for all of them (a package of the machine's own architecture may be
# named with it, "libudev-dev:amd64").
arch="$(dpkg --print-architecture)"
# dpkg-query fails when one of them is not known at all; what it printed still counts.
installed=" $({ dpkg-query -W -f='${binary:Package}=${Status}\n' "${packages[@]}" 2>/dev/null || true; } |
  sed -n "s/:$arch=install ok installed\$//p; s/=install ok installed\$//p" | tr '\n' ' ')"
missing=()
for p in "${packages[@]}"; do
  case "$installed" in *" $p "*) ;; *) missing+=("$p") ;; esac
done

if [ "${#missing[@]}" -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  [ "$updated" -eq 1 ] || $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# de_DE.UTF-8 for the locale-independence tests
if ! locale -a 2>/dev/null | grep -qi '^de_DE\.utf-\?8$'; then
  $sudo sed -i 's/^# *\(de_DE.UTF-8 UTF-8\)/\1/' /etc/locale.gen
  grep -q '^de_DE.UTF-8 UTF-8' /etc/locale.gen || echo 'de_DE.UTF-8 UTF-8' | $sudo tee -a /etc/locale.gen >/dev/null
  $sudo locale-gen >/dev/null
fi
