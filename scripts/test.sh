#!/usr/bin/env bash
# The test command: installs what is needed, builds, and runs every test with CTest
# (CTest starts and stops its own throwaway MariaDB).
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${BUILD_DIR:-$root/build}
"$root/scripts/install_deps.sh"
# Warnings are errors here, so that a change that warns does not pass.
BUILD_DIR=$build QUARVEL_WARNINGS_AS_ERRORS=ON "$root/scripts/build.sh"
cd "$build"
ctest --output-on-failure -j 2
