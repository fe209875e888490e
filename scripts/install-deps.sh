#!/usr/bin/env bash
# Installs every Debian package the project needs to build, test and run. Safe to run again.
set -euo pipefail
packages=(
    cmake ninja-build g++ clang clang-format pkg-config
    qt6-base-dev libqscintilla2-qt6-dev libgl-dev
    libunicorn-dev libcapstone-dev
    libgtest-dev libgmock-dev libbenchmark-dev
    binutils-m68k-linux-gnu libtifiles-dev libticalcs-dev libticables-dev
    xvfb xauth xdotool libx11-dev
    desktop-file-utils appstream shared-mime-info dpkg-dev
)
sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then sudo_cmd=(sudo); fi
missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
    export DEBIAN_FRONTEND=noninteractive
    "${sudo_cmd[@]}" apt-get update
    "${sudo_cmd[@]}" apt-get install -y --no-install-recommends "${missing[@]}"
fi
