#!/usr/bin/env bash
# Builds the Debian package from a Release build (preset "release", installed under /usr) and
# checks it: the files it must hold, lintian with no error, and an install with apt-get
# followed by tests/install/install_test.sh on the installed files. The install is made in a
# throw-away copy of this system (an overlay over / in a private mount namespace, which needs
# root), so the machine itself is left as it was; where that cannot be had, apt-get only
# simulates it. The package lands in build/release/, tessaro_<version>-1_<arch>.deb.
set -euo pipefail
cd "$(dirname "$0")/.."
root="$PWD"

scripts/install-deps.sh --package
scripts/build.sh release
rm -f build/release/tessaro_*.deb
(cd build/release && cpack -G DEB >/dev/null)
deb="$(ls build/release/tessaro_*.deb)"
echo "== $deb"
dpkg-deb --field "$deb" Package Version Architecture Section Depends

multiarch="$(dpkg-architecture -qDEB_HOST_MULTIARCH)"
contents="$(dpkg-deb --contents "$deb" | awk '{print $6}')"
for f in usr/bin/tessaro usr/bin/tessaro-cli usr/bin/tessaro-sim \
  "usr/lib/$multiarch/libkordel.so.1" "usr/lib/$multiarch/pkgconfig/kordel.pc" \
  "usr/lib/$multiarch/cmake/Kordel/KordelConfig.cmake" usr/include/kordel.h \
  usr/share/applications/org.example.tessaro.desktop \
  usr/share/metainfo/org.example.tessaro.metainfo.xml \
  usr/share/icons/hicolor/scalable/apps/tessaro.svg \
  usr/share/icons/hicolor/48x48/apps/tessaro.png \
  usr/share/man/man1/tessaro.1.gz usr/share/man/man1/tessaro-cli.1.gz \
  usr/share/man/man1/tessaro-sim.1.gz \
  usr/share/doc/tessaro/copyright usr/share/doc/tessaro/changelog.Debian.gz \
  lib/systemd/system/tessaro-publish.service; do
  grep -qx "\./$f" <<<"$contents" || { echo "package.sh: $deb lacks /$f" >&2; exit 1; }
done

echo "== lintian"
lintian --fail-on error "$deb"
echo "lintian: no errors"

echo "== apt-get install ./$deb"
# Whether an overlay over / can be mounted in a private mount namespace here.
isolated() {
  [ "$(id -u)" -eq 0 ] && command -v unshare >/dev/null || return 1
  local probe status=0
  probe="$(mktemp -d)"
  unshare -m --propagation private sh -c '
    mount -t tmpfs tmpfs "$1" && mkdir "$1/u" "$1/w" "$1/m" &&
      mount -t overlay overlay -o "lowerdir=/,upperdir=$1/u,workdir=$1/w" "$1/m"' probe "$probe" \
    2>/dev/null || status=1
  rmdir "$probe"
  return "$status"
}
if ! isolated; then
  echo "(simulated: an install in a copy of the system needs root, unshare and overlayfs)"
  apt-get install --simulate "./$deb" 2>&1 | grep -E '^(Inst|Conf) tessaro' ||
    { apt-get install --simulate "./$deb"; exit 1; }
  exit 0
fi
layers="$(mktemp -d)"
trap 'rmdir "$layers" 2>/dev/null || true' EXIT
unshare -m --propagation private bash -s "$layers" "$root" "$deb" <<'COPY'
set -euo pipefail
layers="$1" root="$2" deb="$3"
mount -t tmpfs tmpfs "$layers"
mkdir "$layers/upper" "$layers/work" "$layers/merged"
mount -t overlay overlay -o "lowerdir=/,upperdir=$layers/upper,workdir=$layers/work" \
  "$layers/merged"
for d in proc sys dev; do mount --rbind "/$d" "$layers/merged/$d"; done
mkdir -p "$layers/merged/tmp"
mount -t tmpfs tmpfs "$layers/merged/tmp"
mkdir -p "$layers/merged$root"
mount --bind "$root" "$layers/merged$root"
chroot "$layers/merged" /bin/bash -euo pipefail -c '
  cd "$1"
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "./$2" \
    >/tmp/apt.log 2>&1 || { cat /tmp/apt.log; exit 1; }
  echo "installed: $(dpkg-query -W -f="\${Package} \${Version}" tessaro)"
  tests/install/install_test.sh --installed /usr
  man -w tessaro-cli >/dev/null
  [ "$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM tessaro 2>&1; echo "exit $?")" = \
    "$(printf "tessaro: no display: set DISPLAY or use xvfb-run\nexit 1")" ]
  DEBIAN_FRONTEND=noninteractive apt-get purge -y -qq tessaro >/dev/null 2>&1
  echo "removed again"
' install "$root" "$deb"
COPY
