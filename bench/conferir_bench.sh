#!/usr/bin/env bash
# What quarvel-gerar --conferir costs beside a --preview of the same period: the synthetic ERP
# of a size (quarvel_benchgen) on a throwaway server, one real run to fill comissao_clie, then
# --preview and --conferir in turn, each timed, with the server's general log counting the
# round trips (a multi-statement is one entry) of the command's connections.
#
#   bench/conferir_bench.sh [--size S|M|L] [--seed N] [--build DIR] [--repeat N]
#
# Prints, per mode, the median wall time, ms per order and round trips per order.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
size=S
seed=1
build=$root/build
repeat=3
while [ $# -gt 0 ]; do
    case $1 in
    --size) size=$2; shift 2 ;;
    --seed) seed=$2; shift 2 ;;
    --build) build=$2; shift 2 ;;
    --repeat) repeat=$2; shift 2 ;;
    *) echo "usage: $0 [--size S|M|L] [--seed N] [--build DIR] [--repeat N]" >&2; exit 2 ;;
    esac
done
work=$(mktemp -d)
trap '"$root/scripts/erp_db.sh" stop "$work/db" >/dev/null 2>&1 || true; rm -rf "$work"' EXIT
"$build/bench/quarvel_benchgen" --size "$size" --seed "$seed" --out "$work/data" >"$work/data.txt"
"$root/scripts/erp_db.sh" start "$work/db" >/dev/null
# shellcheck disable=SC1091
. "$work/db/connection.env"
sql() { mariadb --no-defaults -uroot --socket="$QUARVEL_DB_SOCKET" "$@"; }
sql --local-infile=1 erp <"$work/data/load.sql" >/dev/null
orders=$(sql -N erp -e "select count(distinct p.codigo) from pedido p join items_pedido i on i.pedido = p.codigo
    join produto pr on pr.codigo = i.produto join grupo g on g.codigo = pr.grupo
    where p.status = 'F' and g.geracomissao = 'S' and p.data_encerrado >= '2016-01-01'")
cat >"$work/ERP.INI" <<INI
[QUARVELAUTOMATICO]
HOST=$QUARVEL_DB_HOST
PORTA=$QUARVEL_DB_PORT
BANCO=$QUARVEL_DB_NAME
USUARIO=$QUARVEL_DB_USER
DATABASE=01/01/2016
EMPRESA=1
USUARIO_COMISSAO=37
INI
export QUARVEL_SENHA=$QUARVEL_DB_PASSWORD
gerar() { "$build/src/quarvel-gerar" --ini "$work/ERP.INI" "$@" >/dev/null 2>&1 || true; }
gerar
echo "size $size, seed $seed: $orders orders walked, $(sql -N erp -e 'select count(*) from comissao_clie') records"
median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
for mode in --preview --conferir; do
    walls=""
    trips=""
    for _ in $(seq 1 "$repeat"); do
        log=$work/general-$RANDOM.log
        sql -e "set global general_log_file = '$log'; set global general_log = 1"
        start=$(date +%s%N)
        gerar "$mode"
        ns=$(( $(date +%s%N) - start ))
        sql -e "set global general_log = 0"
        # The command's entries: every Query, Prepare, Execute or Init DB of a connection that is
        # not this script's own (root's).
        own=$(awk '$0 ~ /Connect/ && $0 ~ /root@localhost/ { for (i = 1; i <= NF; i++) if ($i == "Connect") print $(i - 1) }' "$log" | sort -u | tr '\n' ' ')
        count=$(awk -v own=" $own" '{ for (i = 1; i <= NF; i++) if ($i ~ /^(Query|Prepare|Execute|Init)$/) { id = $(i - 1); if (index(own, " " id " ") == 0) n++; break } } END { print n + 0 }' "$log")
        walls="$walls $((ns / 1000000))"
        trips="$trips $count"
    done
    wall=$(echo "$walls" | tr ' ' '\n' | grep . | median)
    trip=$(echo "$trips" | tr ' ' '\n' | grep . | median)
    awk -v m="$mode" -v w="$wall" -v t="$trip" -v o="$orders" -v all="$walls" 'BEGIN {
        printf "%-11s wall %6.0f ms (rounds:%s)  %.3f ms per order  %d round trips, %.3f per order\n", m, w, all, w / o, t, t / o }'
done
