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
export WINEQT_QPA_FONTDIR=${WINEQT_QPA_FONTDIR:-'Z:\usr\share\fonts\truetype\dejavu'}
export WINEDEBUG=${WINEDEBUG:--all}
# No offer to install Mono or Gecko into a new prefix: nothing here needs them.
export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-mscoree,mshtml=}
# The first program to run would start the wine server itself, and the server would keep
# that program's output pipes open until it ends, so CTest would count the whole suite as
# that one test's time. Started here with nothing open, it serves every test (and exits a
# few seconds after the last); when it is already running this does nothing.
/usr/lib/wine/wineserver -p5 </dev/null >/dev/null 2>&1 || true
exec /usr/lib/wine/wine64 "$@"
