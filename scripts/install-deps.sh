#!/usr/bin/env bash
# Installs every Debian package that building, testing and running VantrelTool needs. Safe to run again.
set -euo pipefail

packages=(
    g++ cmake ninja-build pkg-config openssl
    qt6-base-dev qt6-base-private-dev libxkbcommon-dev qt6-webengine-dev qt6-webchannel-dev qt6-websockets-dev qt6-multimedia-dev qt6-httpserver-dev
    libqt6sql6-sqlite libqt6sql6-odbc unixodbc-dev tdsodbc libfreexl-dev libseccomp-dev libcurl4-openssl-dev libssl-dev zlib1g-dev
    libsqlite3-dev libxcb1-dev clang-format-14 qt6-translations-l10n xvfb xauth ca-certificates fonts-wqy-microhei python3 python3-xlwt
)

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO="sudo"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
