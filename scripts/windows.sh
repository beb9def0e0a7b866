#!/usr/bin/env bash
# The Windows build, checked under wine. Installs the MinGW-w64 cross compilers (posix
# threads) and wine, finds Qt 6.4.2 for MinGW-w64, builds every executable and test into
# build-windows/ (or $WINDOWS_BUILD_DIR), puts beside each executable the DLLs and plugins
# it loads, runs the whole CTest suite under wine (offscreen, against the same throwaway
# MariaDB on 127.0.0.1 as on Linux) and packs the operators' zip,
# build-windows/QuarvelAutomatico-windows-x64.zip.
#
#   scripts/windows.sh [CTEST_ARGUMENT ...]   e.g. -R 'tst_securerun|tst_gerarnetwork' to run
#                                             only those tests under wine
#
# Qt comes from QT_MINGW_PREFIX (an unpacked qt6-mingw/ folder: bin/, lib/, plugins/) or
# else from the archive in ../shared/qt6-mingw/ beside the repository, unpacked into
# build-windows/qt/ once per version of the archive. The kit is the one whose client library
# (libmariadb.dll) does TLS with OpenSSL: Windows' own TLS (schannel) cannot verify a CA file
# under wine, and OpenSSL verifies the same way on Windows itself. OpenSSL's license
# (OPENSSL-LICENSE.txt, in the kit's folder or beside the archive) goes into the zip beside
# its DLLs.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${WINDOWS_BUILD_DIR:-$root/build-windows}
qt_archive=$root/../shared/qt6-mingw/qt6-mingw-6.4.2-x86_64-openssl.tar.xz
triple=x86_64-w64-mingw32
wine=/usr/lib/wine/wine64
wineserver=/usr/lib/wine/wineserver
# Where the MinGW runtime DLLs (libstdc++, libgcc_s, libwinpthread) live on Debian.
runtime_dirs=("/usr/lib/gcc/$triple/12-posix" "/usr/$triple/lib")
package_name=QuarvelAutomatico-windows-x64

die() { echo "windows.sh: $*" >&2; exit 1; }

# Sets `qt` to the Qt for MinGW-w64 to build with.
find_qt() {
    local need="Qt 6.4.2 for MinGW-w64 (x86_64, posix threads) with the QMYSQL plugin and a libmariadb.dll on OpenSSL"
    if [ -n "${QT_MINGW_PREFIX:-}" ]; then
        qt=$QT_MINGW_PREFIX
    elif [ -f "$qt_archive" ]; then
        qt=$build/qt/qt6-mingw
        # The stamp holds the archive's checksum: a changed kit (a new client library, say) is
        # unpacked again instead of a warm build folder keeping the old one.
        local sum
        sum=$(sha256sum "$qt_archive" | cut -d' ' -f1)
        if [ "$(cat "$build/qt/unpacked" 2>/dev/null)" != "$sum" ]; then
            echo "unpacking $(basename "$qt_archive") into $build/qt/"
            rm -rf "$build/qt"
            mkdir -p "$build/qt"
            tar xJf "$qt_archive" -C "$build/qt"
            echo "$sum" >"$build/qt/unpacked"
        fi
    else
        die "no Qt to build with. It needs $need: set QT_MINGW_PREFIX to its folder (the one holding" \
            "bin/, lib/ and plugins/), or put qt6-mingw-6.4.2-x86_64-openssl.tar.xz into ../shared/qt6-mingw/" \
            "beside the repository (its RECIPE.sh builds it)."
    fi
    qt=$(cd "$qt" 2>/dev/null && pwd) || die "QT_MINGW_PREFIX=$QT_MINGW_PREFIX is not a folder; it needs $need."
    local file
    for file in lib/cmake/Qt6/qt.toolchain.cmake bin/Qt6Core.dll bin/libmariadb.dll bin/libssl-3-x64.dll \
                bin/libcrypto-3-x64.dll plugins/sqldrivers/qsqlmysql.dll \
                plugins/platforms/qwindows.dll plugins/platforms/qoffscreen.dll; do
        [ -f "$qt/$file" ] || die "$qt lacks $file: it needs $need."
    done
    grep -q 'PACKAGE_VERSION "6\.4\.2"' "$qt"/lib/cmake/Qt6/Qt6ConfigVersion*.cmake ||
        die "$qt is not Qt 6.4.2 (Debian's host tools moc, rcc and uic are 6.4.2): it needs $need."
    openssl_license=""
    for file in "$qt/OPENSSL-LICENSE.txt" "$qt/../OPENSSL-LICENSE.txt" "$(dirname "$qt_archive")/OPENSSL-LICENSE.txt"; do
        [ -f "$file" ] && { openssl_license=$file; break; }
    done
    [ -n "$openssl_license" ] ||
        die "no OPENSSL-LICENSE.txt in $qt, beside it or beside $qt_archive: the zip must carry OpenSSL's license."
}

# The DLLs a Windows binary imports that come with Qt or the MinGW runtime (the system's own
# are on every Windows and left out).
imported_dlls() {
    "$triple-objdump" -p "$1" | sed -n 's/^\s*DLL Name: //p'
}

find_dll() {
    local dir
    for dir in "$qt/bin" "${runtime_dirs[@]}"; do
        [ -f "$dir/$1" ] && { echo "$dir/$1"; return 0; }
    done
    return 1
}

# Copies FILE to DEST unless DEST holds the same bytes. Not `cp -u`: a kit unpacked again keeps
# its files' old times, so a newer copy from the last kit would be kept.
copy_changed() { cmp -s "$1" "$2" || cp "$1" "$2"; }

# deploy DIR PLUGIN...: copies the plugins (paths under Qt's plugins/) into DIR and then every
# DLL that the executables and plugins in DIR need, directly or through another DLL.
deploy() {
    local dir=$1 plugin dll path
    shift
    for plugin in "$@"; do
        mkdir -p "$dir/$(dirname "$plugin")"
        copy_changed "$qt/plugins/$plugin" "$dir/$plugin"
    done
    local -a queue=()
    mapfile -t queue < <(find "$dir" -maxdepth 2 \( -name '*.exe' -o -name '*.dll' \) -type f)
    local -A seen=()
    while [ ${#queue[@]} -gt 0 ]; do
        path=${queue[0]}
        queue=("${queue[@]:1}")
        while IFS= read -r dll; do
            [ -n "${seen[$dll]:-}" ] && continue
            seen[$dll]=1
            local source
            source=$(find_dll "$dll") || continue
            copy_changed "$source" "$dir/$dll"
            queue+=("$dir/$dll")
        done < <(imported_dlls "$path")
    done
}

prepare_wine_prefix() {
    export WINEPREFIX=$build/wine WINEDEBUG=-all WINEDLLOVERRIDES=mscoree,mshtml=
    if [ ! -f "$WINEPREFIX/system.reg" ]; then
        echo "creating the wine prefix $WINEPREFIX"
        env -u DISPLAY -u WAYLAND_DISPLAY "$wine" wineboot --init >/dev/null 2>&1
        "$wineserver" -w
    fi
}

# Every executable the build made (CMake's own probes left out).
built_executables() {
    find "$build" \( -path "$build/qt" -o -path "$build/wine" -o -path "$build/package" -o -path "$build/check" \
        -o -name CMakeFiles \) -prune -o -name '*.exe' -type f -print | sort
}

# The operators' zip: the executables, their DLLs and plugins (stripped), an ERP.INI example
# in the Windows 8-bit encoding and the instructions, all in one folder.
make_package() {
    local stage=$build/package folder=$build/package/QuarvelAutomatico exe
    rm -rf "$stage" "$build/$package_name.zip"
    mkdir -p "$folder"
    local path
    for exe in QuarvelAutomatico quarvel-gerar; do
        path=$(built_executables | grep -m1 "/$exe\.exe\$") || continue
        cp "$path" "$folder/"
    done
    [ -f "$folder/QuarvelAutomatico.exe" ] || die "QuarvelAutomatico.exe was not built"
    # A scheduled task and cmd need the command-line program's console and exit status.
    # (The headers are read whole first: grep -q would stop reading early, and under pipefail
    # objdump's broken pipe would read as a GUI program.)
    if [ -f "$folder/quarvel-gerar.exe" ] &&
        ! [[ "$("$triple-objdump" -p "$folder/quarvel-gerar.exe")" == *"Windows CUI"* ]]; then
        die "quarvel-gerar.exe is not a console program (WIN32_EXECUTABLE must be off)"
    fi
    deploy "$folder" platforms/qwindows.dll styles/qwindowsvistastyle.dll sqldrivers/qsqlmysql.dll
    # OpenSSL's DLLs come with the client library; the Apache License asks for its text beside them.
    [ -f "$folder/libcrypto-3-x64.dll" ] || die "the package has no libcrypto-3-x64.dll: is the kit the OpenSSL one?"
    sed 's/\r*$/\r/' "$openssl_license" >"$folder/OPENSSL-LICENSE.txt"
    find "$folder" \( -name '*.exe' -o -name '*.dll' \) -exec "$triple-strip" --strip-unneeded {} +
    sed 's/$/\r/' "$root/packaging/windows/ERP.INI" | iconv -f UTF-8 -t CP1252 >"$folder/ERP.INI"
    # A byte-order mark so that every Notepad reads the accents right.
    { printf '\357\273\277'; sed 's/$/\r/' "$root/packaging/windows/LEIA-ME.txt"; } >"$folder/LEIA-ME.txt"
    (cd "$stage" && zip -q -r -9 "$build/$package_name.zip" QuarvelAutomatico)
    echo "package: $build/$package_name.zip ($(du -k "$build/$package_name.zip" | cut -f1) KiB)"
}

"$root/scripts/install_deps.sh" --windows
find_qt
echo "Qt for MinGW-w64: $qt"

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_TOOLCHAIN_FILE="$qt/lib/cmake/Qt6/qt.toolchain.cmake" \
    -DQT_CHAINLOAD_TOOLCHAIN_FILE="$root/cmake/mingw-w64.cmake" \
    -DQT_MINGW_PREFIX="$qt" -DQUARVEL_WARNINGS_AS_ERRORS=ON \
    "-DCMAKE_CROSSCOMPILING_EMULATOR=env;WINEPREFIX=$build/wine;$root/scripts/wine_run.sh" >/dev/null
cmake --build "$build" -j 2

# Beside every executable: the Windows platform for the window, offscreen for the tests.
while IFS= read -r dir; do
    deploy "$dir" platforms/qwindows.dll platforms/qoffscreen.dll styles/qwindowsvistastyle.dll sqldrivers/qsqlmysql.dll
done < <(built_executables | xargs -r -n1 dirname | sort -u)
make_package

prepare_wine_prefix
cd "$build"
# The tests run offscreen, with no display: a wine server that saw one must not carry over.
# The first program in a prefix starts wine's server and background services (services.exe,
# rpcss.exe, ...), which keep that program's output pipes open until they end: CTest would
# count the whole suite as the first test's time, and could time it out. Started here with
# nothing open and kept until the suite ends, they serve every test.
unset DISPLAY WAYLAND_DISPLAY
"$wineserver" -p 2>/dev/null || true  # when one runs already it stays as it is
trap '"$wineserver" -k 2>/dev/null || true; "$wineserver" -w' EXIT
"$wine" cmd /c exit </dev/null >/dev/null 2>&1
# The cluster's tests kill and isolate nodes through scripts/galera_db.sh, which a Windows
# process cannot start; what they check is the servers' behaviour, which the Linux suite
# covers with the same client code.
ctest --output-on-failure -j 2 -LE galera "$@"
