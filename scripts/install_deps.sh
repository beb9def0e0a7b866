#!/usr/bin/env bash
# Installs what building, testing and the demo need on Debian: the compiler and CMake,
# Qt 6 with its MySQL driver, and a MariaDB server for the throwaway databases.
# Nothing is downloaded when everything is already there.
set -euo pipefail

packages=(build-essential cmake ninja-build qt6-base-dev libqt6sql6-mysql mariadb-server mariadb-client
          fonts-liberation openssl libmariadb-dev libmariadb3)
[ "${1:-}" = "--with-display" ] && packages+=(xvfb xauth x11-utils imagemagick)

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
echo "installing: ${missing[*]}"
$sudo apt-get update -q
# The server's own service is not wanted: the scripts start throwaway instances.
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -q --no-install-recommends "${missing[@]}"
