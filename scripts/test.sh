#!/usr/bin/env bash
# The test command: installs what is needed, builds, and runs every test with CTest
# (CTest starts and stops its own throwaway MariaDB).
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${BUILD_DIR:-$root/build}
"$root/scripts/install_deps.sh"
# Every tracked C++ file as clang-format leaves it, so that a formatting slip fails here
# and not in a later review.
(cd "$root" && git ls-files -z -- 'src/*.cpp' 'src/*.h' 'tests/*.cpp' 'tests/*.h' 'bench/*.cpp' 'bench/*.h' |
    xargs -0 -r clang-format --dry-run --Werror) || {
    echo "clang-format would change the files above: run clang-format -i on them" >&2
    exit 1
}
# Warnings are errors here, so that a change that warns does not pass.
BUILD_DIR=$build QUARVEL_WARNINGS_AS_ERRORS=ON "$root/scripts/build.sh"
cd "$build"
ctest --output-on-failure -j 2
