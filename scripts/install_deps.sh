#!/usr/bin/env bash
# Installs on Debian what the scripts need: always what building, testing, the demo and the
# benchmarks need (the compiler and CMake, Qt 6 with its MySQL driver, a MariaDB server for the
# throwaway databases); with an option, one group more each.
#
#   scripts/install_deps.sh [--with-display] [--windows]
#
#   --with-display  a virtual X display and screenshots (scripts/windows_package_check.sh)
#   --windows       the MinGW-w64 cross compilers (posix threads), wine, zip and unzip
#                   (scripts/windows.sh and scripts/windows_package_check.sh)
#
# Nothing is downloaded when everything is already there.
set -euo pipefail

# One group a line: the option that asks for it ("always" for none) and its Debian packages.
groups=(
    "always         build-essential cmake ninja-build qt6-base-dev libqt6sql6-mysql mariadb-server mariadb-client fonts-liberation"
    "always         galera-4 mariadb-backup socat"
    "always         openssl libmariadb-dev libmariadb3 clang-format git"
    "--with-display xvfb xauth x11-utils imagemagick"
    "--windows      mingw-w64 g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 wine64 wine zip unzip"
)

usage() {
    echo "usage: $0$(for g in "${groups[@]}"; do o=${g%% *}; [ "$o" = always ] || printf ' [%s]' "$o"; done)" >&2
    exit 2
}

wanted=(always)
for arg in "$@"; do
    known=""
    for g in "${groups[@]}"; do [ "${g%% *}" = "$arg" ] && known=yes; done
    [ "$arg" != always ] && [ -n "$known" ] || usage
    wanted+=("$arg")
done

packages=()
for g in "${groups[@]}"; do
    for w in "${wanted[@]}"; do
        if [ "${g%% *}" = "$w" ]; then
            read -r -a list <<<"${g#* }"
            packages+=("${list[@]}")
            break
        fi
    done
done

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
echo "installing: ${missing[*]}"
# Another apt run (an unattended upgrade, a second script) may hold dpkg's lock for a while.
apt=(apt-get -o DPkg::Lock::Timeout=600)
$sudo "${apt[@]}" update -q
# The server's own service is not wanted: the scripts start throwaway instances.
$sudo env DEBIAN_FRONTEND=noninteractive "${apt[@]}" install -y -q --no-install-recommends "${missing[@]}"
