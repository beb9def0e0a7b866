#!/usr/bin/env bash
# The run command: installs what is needed, builds, starts a local demo ERP database,
# points ERP.INI beside the program at it, runs the program through its own 20-second
# start and generation run until it closes itself, and prints the commission records.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${BUILD_DIR:-$root/build}
"$root/scripts/install_deps.sh"
BUILD_DIR=$build "$root/scripts/build.sh"

dbdir=$build/demo-db
trap '"$root/scripts/erp_db.sh" stop "$dbdir"' EXIT
"$root/scripts/erp_db.sh" start "$dbdir" "$root/scripts/demo_data.sql"
# shellcheck disable=SC1091
. "$dbdir/connection.env"

program=$build/src/QuarvelAutomatico
ini=$(dirname "$program")/ERP.INI
# A blank base date: the run takes the orders closed in the server's current month.
umask 077
"$root/scripts/test_ini.sh" "$dbdir/connection.env" >"$ini"
echo "ERP.INI written: $ini"

if [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
    export QT_QPA_PLATFORM=offscreen
    echo "no display: running with QT_QPA_PLATFORM=offscreen"
fi
echo "starting $program: it waits 20 s, runs, and closes itself"
start=$(date +%s)
timeout 900 "$program"
echo "the program closed itself after $(( $(date +%s) - start )) s"

echo
echo "Commission records in comissao_clie:"
mariadb --no-defaults -uroot --socket="$QUARVEL_DB_SOCKET" "$QUARVEL_DB_NAME" --table -e "
select c.movimento as pedido, c.tipo, c.nivel, c.cliente, m.razao as membro, c.valor, c.percentual,
       round(c.comissao, 6) as comissao, c.status, c.data_movimento
  from comissao_clie c left join cliente m on m.codigo = c.cliente
 order by c.movimento, c.tipo desc, c.nivel, c.cliente"
