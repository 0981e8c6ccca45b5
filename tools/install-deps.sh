#!/usr/bin/env bash
# Installs what building, running and testing Morvane needs on Debian 12 (run as root).
# "build" is enough to build and start the program; "test" adds the real peers the tests drive.
set -euo pipefail
mode=${1:-test}
build_pkgs=(build-essential cmake ninja-build pkg-config
  qt6-base-dev qt6-base-dev-tools libqt6sql6-mysql libgl-dev
  nlohmann-json3-dev zlib1g-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  adwaita-icon-theme qtkeychain-qt6-dev qt6-translations-l10n)
test_pkgs=(mkvtoolnix ffmpeg mediainfo dvdauthor lsdvd libbluray-dev libbluray-bin x264 cuetools
  liblangtag-common iso-codes mariadb-server openssl clang-14 libclang-rt-14-dev xvfb xauth locales python3
  wine wine64 xdotool openbox x11-utils imagemagick
  gnome-keyring libsecret-1-0 libsecret-tools dbus-daemon)
pkgs=("${build_pkgs[@]}")
[ "$mode" = test ] && pkgs+=("${test_pkgs[@]}")
missing=()
for p in "${pkgs[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
if [ "$mode" = test ] && ! locale -a 2>/dev/null | grep -qi '^de_DE\.utf8$'; then
  sed -i 's/^# *de_DE.UTF-8 UTF-8/de_DE.UTF-8 UTF-8/' /etc/locale.gen
  locale-gen >/dev/null
fi
