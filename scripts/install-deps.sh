#!/usr/bin/env bash
# Installs every Debian package that building, testing and running the demo need.
# Safe to run again: packages already present are left alone.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config git
  qt6-base-dev qt6-base-dev-tools qt6-svg-dev libqt6svg6 libgl-dev
  libcurl4-openssl-dev libcpp-httplib-dev libssl-dev zlib1g-dev libbrotli-dev
  libsimdjson-dev libxml2-dev nlohmann-json3-dev libmagic-dev libtag1-dev
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  clang lld libclang-rt-dev
  fonts-dejavu-core xauth curl ca-certificates
  desktop-file-utils appstream groff-base man-db
  qt6-l10n-tools qt6-tools-dev qt6-translations-l10n
  xvfb xdotool imagemagick
  dbus-daemon dbus-bin
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then
  sudo_cmd=(sudo)
fi

export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -qq
"${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
