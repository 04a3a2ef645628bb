#!/usr/bin/env bash
# Installs every system package Kanafall needs to build, play and test on Debian 12.
# Does nothing when all of them are already there.
set -euo pipefail

PACKAGES=(
  build-essential cmake ninja-build pkg-config git clang-format
  libsdl2-dev libsdl2-ttf-dev libsdl2-image-dev libsdl2-mixer-dev
  libcurl4-openssl-dev nlohmann-json3-dev libsqlite3-dev sqlite3
  libsodium-dev libcpp-httplib-dev libssl-dev openssl zlib1g-dev
  libboost-dev libboost-system-dev libicu-dev wrk libespeak-ng-dev
  libpq-dev postgresql haproxy
  libfontconfig-dev fontconfig fonts-noto-cjk fonts-noto-core fonts-noto-color-emoji
  libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xauth xdg-utils libgl1-mesa-dri
  clang libclang-rt-dev llvm
  emscripten node-acorn chromium
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then
  SUDO="sudo"
fi

echo "Installing: ${missing[*]}" >&2
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -q
$SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
