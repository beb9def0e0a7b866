#!/usr/bin/env bash
# Runs a Windows program under wine the way CTest runs a test executable natively: the
# CMake build of scripts/windows.sh names this as its emulator.
#
# Wine hides every QT_* variable from Windows programs and hands in WINEQT_* as QT_*, so
# each QT_* of the caller (a test's QT_QPA_PLATFORM=offscreen) is passed on that way. Qt
# logs to the debugger unless told otherwise, and the offscreen platform finds no font by
# itself. WINEPREFIX comes from the caller; the exit status is the program's.
set -euo pipefail
while IFS= read -r var; do
    case $var in
    QT_*) export "WINE$var=${!var}" ;;
    esac
done < <(compgen -e)
export WINEQT_FORCE_STDERR_LOGGING=${WINEQT_FORCE_STDERR_LOGGING:-1}
# The offscreen platform finds no font by itself; Liberation Sans, as on Linux, has the widths
# of the Arial the operators' screens have.
export WINEQT_QPA_FONTDIR=${WINEQT_QPA_FONTDIR:-'Z:\usr\share\fonts\truetype\liberation'}
export WINEDEBUG=${WINEDEBUG:--all}
# No offer to install Mono or Gecko into a new prefix: nothing here needs them.
export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-mscoree,mshtml=}
# The first program to run in a prefix starts wine's server and background services, which
# keep that program's output pipes open until they end: CTest then counts the whole suite as
# that test's time. scripts/windows.sh starts them beforehand; by hand, run
# "wineserver -p" and "wine64 cmd /c exit" with output to /dev/null first.
exec /usr/lib/wine/wine64 "$@"
