#!/usr/bin/env bash
# Configures and builds the program, its tests and benchmarks into build/ (or $BUILD_DIR).
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${BUILD_DIR:-$root/build}
# QUARVEL_WARNINGS_AS_ERRORS=ON (the test command sets it) makes every compiler warning of the
# project's own code an error.
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DQUARVEL_WARNINGS_AS_ERRORS="${QUARVEL_WARNINGS_AS_ERRORS:-OFF}" >/dev/null
cmake --build "$build" -j "$(nproc)"
