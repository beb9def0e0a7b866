#!/usr/bin/env bash
# The server's cost of a level write, form by form: each form's statements for 4,000 writes
# (1,000 orders of 4 members) go to a throwaway MariaDB as multi-statements of 100 writes
# through the mariadb client, over a comissao_clie of 23,000 records, and the server's CPU
# time (from /proc) and the wall time are reported per write. The writes are re-runs: the
# first round writes every key once, so every later round replaces an open record.
#
#   bench/write_forms.sh [--rounds N]
#
# Forms: old (the removal and the insert), lock (a locking read of the key, then the removal
# and an INSERT ... SELECT guarded by what it found), unlocked (the same read without FOR
# UPDATE), extra (the old write with a trivial statement more: what one statement costs),
# notexists (the removal and the insert each guarded by NOT EXISTS on the table), guard (the
# locking read, the guarded removal and an INSERT ... VALUES whose scalar subquery refuses it
# when a closed record was found), guardrr (today's: guard at REPEATABLE READ, set before BEGIN).
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
rounds=3
[ "${1:-}" = --rounds ] && rounds=$2
work=$(mktemp -d)
trap '"$root/scripts/erp_db.sh" stop "$work/db" >/dev/null 2>&1 || true; rm -rf "$work"' EXIT
"$root/scripts/erp_db.sh" start "$work/db" >/dev/null
# shellcheck disable=SC1091
. "$work/db/connection.env"
sql() { mariadb --no-defaults -uroot --socket="$QUARVEL_DB_SOCKET" erp "$@"; }
pid=$(cat "$work/db/mariadbd.pid")
cpu_ticks() { awk '{print $14 + $15}' "/proc/$pid/stat"; }
ticks=$(getconf CLK_TCK)

# 23,000 records of other orders and members, open and closed.
awk 'BEGIN { srand(2); printf "insert into comissao_clie(usuario, empresa, data, data_movimento, movimento, tipo, cliente, valor, comissao, percentual, status, previsao, nivel) values ";
  for (i = 0; i < 23000; i++) printf "%s(37,1,\"2024-03-20\",\"2024-03-15\",%d,\"PEDIDO\",%d,100,10,10,\"%s\",\"S\",1)",
    (i ? "," : ""), 10000 + int(rand() * 6000), 1000 + int(rand() * 5000), (rand() < 0.5 ? "A" : "F"); print ";" }' | sql

forms="old lock unlocked extra notexists guard guardrr"
for form in $forms; do
    awk -v form="$form" 'BEGIN {
      cols = "usuario, empresa, data, data_movimento, movimento, tipo, cliente, valor, comissao, percentual, status, previsao, nivel";
      print "delimiter //";
      n = 0; line = "";
      for (m = 0; m < 1000; m++) for (j = 0; j < 4; j++) {
        c = 1000 + (m * 7 + j * 13) % 5000;
        key = sprintf("empresa = 1 and movimento = %d and cliente = %d and tipo = \"PEDIDO\"", m, c);
        fkey = sprintf("f.empresa = 1 and f.movimento = %d and f.cliente = %d and f.tipo = \"PEDIDO\"", m, c);
        vals = sprintf("37, 1, \"2024-03-20\", \"2024-03-15\", %d, \"PEDIDO\", %d, 100, 10, 10, \"A\", \"S\", 1", m, c);
        ne = "not exists (select 1 from comissao_clie f where " fkey " and f.status = \"F\")";
        del = "delete from comissao_clie  where " key " and status = \"A\" ";
        if (form == "old") w = "BEGIN WORK;" del ";insert into comissao_clie(" cols ") values(" vals ");COMMIT";
        else if (form == "extra") w = "BEGIN WORK;do 1;" del ";insert into comissao_clie(" cols ") values(" vals ");COMMIT";
        else if (form == "guard" || form == "guardrr") {
          gvals = sprintf("37, 1, \"2024-03-20\", \"2024-03-15\", %d, \"PEDIDO\", %d, 100, 10, 10, \"A\", \"S\", 1 + (select 0 union all select 0 from dual where @quarvel_fechados > 0)", m, c);
          w = (form == "guardrr" ? "SET TRANSACTION ISOLATION LEVEL REPEATABLE READ;" : "") \
              "BEGIN WORK;select coalesce(sum(status = \"F\"), 0) into @quarvel_fechados from comissao_clie where " key " for update;" \
              del " and @quarvel_fechados = 0;insert into comissao_clie(" cols ") values(" gvals ");COMMIT";
        }
        else if (form == "notexists") w = "BEGIN WORK;" del " and " ne ";insert into comissao_clie(" cols ") select " vals " from dual where " ne ";COMMIT";
        else {
          lock = (form == "lock") ? " for update" : "";
          w = "BEGIN WORK;select coalesce(sum(status = \"F\"), 0) into @quarvel_fechados from comissao_clie where " key lock ";" \
              del " and @quarvel_fechados = 0;insert into comissao_clie(" cols ") select " vals " from dual where @quarvel_fechados = 0;COMMIT";
        }
        line = line (n % 100 ? ";" : "") w; n++;
        if (n % 100 == 0) { print line "//"; line = "" }
      } }' >"$work/$form.sql"
done

sql <"$work/old.sql"
printf '%-10s' form
for r in $(seq 1 "$rounds"); do printf '  round %d: server CPU µs / wall µs per write' "$r"; done
echo
for form in $forms; do
    printf '%-10s' "$form"
    for _ in $(seq 1 "$rounds"); do
        c0=$(cpu_ticks)
        t0=$(date +%s%N)
        sql <"$work/$form.sql" >/dev/null
        t1=$(date +%s%N)
        c1=$(cpu_ticks)
        awk -v c="$((c1 - c0))" -v hz="$ticks" -v t="$((t1 - t0))" \
            'BEGIN { printf "  %5.0f / %5.0f", c / hz * 1e6 / 4000, t / 1e3 / 4000 }'
    done
    echo
done
