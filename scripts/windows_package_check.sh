#!/usr/bin/env bash
# Checks the operators' zip the way an operator meets it: unpacked into a folder with blanks
# and accents in a fresh wine prefix, its ERP.INI in the Windows 8-bit encoding, run under a
# virtual X display with nothing of the build on wine's DLL path. The window must open (a
# screenshot goes to build-windows/check/window-wine.png) and its run against the demo
# database must write the same records as the Linux build's run against the same data.
#
# Run scripts/windows.sh first (it makes build-windows/QuarvelAutomatico-windows-x64.zip);
# this builds the Linux program into build/ (or $BUILD_DIR) when it is not there.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${BUILD_DIR:-$root/build}
wbuild=${WINDOWS_BUILD_DIR:-$root/build-windows}
zip=$wbuild/QuarvelAutomatico-windows-x64.zip
check=$wbuild/check
wine=/usr/lib/wine/wine64
wineserver=/usr/lib/wine/wineserver
[ -f "$zip" ] || { echo "no $zip: run scripts/windows.sh first" >&2; exit 1; }

"$root/scripts/install_deps.sh" --with-display --windows
if [ ! -x "$build/src/QuarvelAutomatico" ]; then
    cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
    cmake --build "$build" -j 2 --target QuarvelAutomatico
fi

rm -rf "$check"
mkdir -p "$check"
db=$check/db
trap '"$root/scripts/erp_db.sh" stop "$db"' EXIT

# The records a run wrote, every column but the key, in a fixed order.
records() {
    mariadb --no-defaults -uroot --socket="$QUARVEL_DB_SOCKET" "$QUARVEL_DB_NAME" --batch -e "
select usuario, empresa, data, data_movimento, movimento, tipo, cliente, valor, comissao, percentual, status,
       previsao, nivel
  from comissao_clie order by movimento, tipo, nivel, cliente, comissao"
}

# ERP.INI with the demo database's connection, in cp1252; a blank base date takes the
# server's month. The comment carries accents, which must come back from the program's own
# save unchanged.
settings() { "$root/scripts/test_ini.sh" "$db/connection.env"; }

echo "== Linux: the program against the demo database"
"$root/scripts/erp_db.sh" start "$db" "$root/scripts/demo_data.sql" >/dev/null
# shellcheck disable=SC1090
. "$db/connection.env"
(umask 077 && settings >"$build/src/ERP.INI")
QT_QPA_PLATFORM=offscreen timeout 300 "$build/src/QuarvelAutomatico"
records >"$check/records-linux.tsv"
"$root/scripts/erp_db.sh" stop "$db"

echo "== Windows: the zip unpacked in a fresh wine prefix"
"$root/scripts/erp_db.sh" start "$db" "$root/scripts/demo_data.sql" >/dev/null
# shellcheck disable=SC1090
. "$db/connection.env"
export WINEPREFIX=$check/wine WINEDEBUG=-all WINEDLLOVERRIDES=mscoree,mshtml=
unset WINEPATH
start=$(date +%s)
env -u DISPLAY "$wine" wineboot --init >/dev/null 2>&1
# No window manager runs on the virtual display: wine draws the windows' frames itself.
env -u DISPLAY "$wine" reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f >/dev/null 2>&1
"$wineserver" -w
echo "fresh wine prefix made in $(( $(date +%s) - start )) s"
folder_name="Quarvel Automático"
folder="$WINEPREFIX/drive_c/$folder_name"
mkdir -p "$folder"
unzip -q "$zip" -d "$folder"
program_dir=$folder/QuarvelAutomatico
settings >"$program_dir/ERP.INI"
cp "$program_dir/ERP.INI" "$check/ERP.INI.before"

# The program waits 20 seconds before its run: the screenshot shows the window meanwhile.
cat >"$check/session.sh" <<EOF
set -u
cd "$program_dir"
"$wine" 'C:\\$folder_name\\QuarvelAutomatico\\QuarvelAutomatico.exe' &
program=\$!
sleep 12
import -window root -trim +repage "$check/window-wine.png"
for _ in \$(seq 1 300); do kill -0 \$program 2>/dev/null || break; sleep 1; done
kill \$program 2>/dev/null && echo "the program did not close itself within 5 minutes"
wait \$program
echo "program exit status: \$?"
EOF
start=$(date +%s)
xvfb-run -a -s "-screen 0 800x600x24" bash "$check/session.sh"
"$wineserver" -w
echo "the program closed itself after $(( $(date +%s) - start )) s"
records >"$check/records-windows.tsv"

echo "== Comparison"
status=0
if [ "$(wc -l <"$check/records-linux.tsv")" -le 1 ]; then
    echo "the Linux run wrote no records" >&2; status=1
fi
if diff -u "$check/records-linux.tsv" "$check/records-windows.tsv"; then
    echo "same $(($(wc -l <"$check/records-windows.tsv") - 1)) records from Linux and from the zip under wine"
else
    echo "the records differ" >&2; status=1
fi
# The program saves its settings as it closes: the accented comment stays cp1252 bytes.
if head -c 40 "$program_dir/ERP.INI" | grep -q "$(printf 'configura\347\343o')"; then
    echo "ERP.INI still in cp1252 after the program's save"
else
    echo "ERP.INI lost its cp1252 comment" >&2; status=1
fi
[ -f "$check/window-wine.png" ] || { echo "no screenshot" >&2; status=1; }
exit $status
