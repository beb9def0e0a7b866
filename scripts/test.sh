#!/usr/bin/env bash
# The test command: installs what is needed, builds, and runs every test with CTest
# (CTest starts and stops its own throwaway MariaDB).
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${BUILD_DIR:-$root/build}
"$root/scripts/install_deps.sh"
BUILD_DIR=$build "$root/scripts/build.sh"
cd "$build"
ctest --output-on-failure -j 2
