#!/usr/bin/env bash
# One benchmark of the generation run over a synthetic ERP, from nothing to figures:
# writes the data of a size and seed, starts a throwaway MariaDB (scripts/erp_db.sh) under
# the work folder, loads the data, measures a run with quarvel_bench while the server's
# general log captures its statements, then reloads the same data and replays that stream
# with quarvel_replay, once per replay mode. Runs and replays alternate for --repeat
# rounds, each on a fresh copy of the data, and the medians are reported, so that a burst
# of load from elsewhere on the machine moves one sample rather than the result. The
# server is stopped on exit, whatever happens.
#
#   bench/run_bench.sh [--size S|M|L] [--seed N] [--build DIR] [--work DIR] [--repeat N]
#                      [--replay qt,raw | --replay none] [--plain-run] [--nice N]
#
#   --replay none   no general log and no replay (for the largest size)
#   --plain-run     in each round, also a run without the general log, to show what the
#                   log itself costs
#   --nice N        niceness of the server and the tools (default -10 as root, else 0):
#                   other work on the machine then waits for them rather than the reverse
#
# Figures go to the terminal and to WORK/*.txt (key=value); WORK defaults to
# BUILD/bench-work/SIZE-seedN. WORK/result.txt holds the medians.
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
root=$(cd "$here/.." && pwd)
size=S
seed=1
build=${BUILD_DIR:-$root/build}
work=""
replay=qt,raw
plain=""
repeat=3
niceness=0
[ "$(id -u)" -eq 0 ] && niceness=-10
while [ $# -gt 0 ]; do
    case "$1" in
    --size) size=$2; shift 2 ;;
    --seed) seed=$2; shift 2 ;;
    --build) build=$2; shift 2 ;;
    --work) work=$2; shift 2 ;;
    --repeat) repeat=$2; shift 2 ;;
    --replay) replay=$2; shift 2 ;;
    --plain-run) plain=yes; shift ;;
    --nice) niceness=$2; shift 2 ;;
    *) echo "unknown argument: $1" >&2; exit 2 ;;
    esac
done
build=$(cd "$build" && pwd)
tools=$build/bench
for tool in quarvel_benchgen quarvel_bench quarvel_replay; do
    [ -x "$tools/$tool" ] || { echo "$tools/$tool not built: cmake --build $build --target $tool" >&2; exit 1; }
done
[ -n "$work" ] || work=$build/bench-work/$size-seed$seed
mkdir -p "$work"
work=$(cd "$work" && pwd)
base_date=2016-01-01
db=$work/db
rm -f "$work"/*.txt "$work"/*.out "$work"/*.log

stop() { "$root/scripts/erp_db.sh" stop "$db" >/dev/null 2>&1 || true; }
trap stop EXIT

echo "== data: size $size, seed $seed"
"$tools/quarvel_benchgen" --size "$size" --seed "$seed" --out "$work/data" | tee "$work/data.txt"

echo "== server"
"$root/scripts/erp_db.sh" start "$db"
# shellcheck disable=SC1091
. "$db/connection.env"
if [ "$niceness" != 0 ]; then
    # Every thread the server has now; its connection threads inherit from them.
    for task in /proc/"$(cat "$db/mariadbd.pid")"/task/*; do
        renice -n "$niceness" -p "${task##*/}" >/dev/null
    done
fi
sql() { mariadb --no-defaults -uroot --socket="$QUARVEL_DB_SOCKET" "$@"; }
tool() { nice -n "$niceness" "$@"; }

load() {
    local start end
    start=$(date +%s.%N)
    sql --local-infile=1 erp <"$work/data/load.sql" >/dev/null
    end=$(date +%s.%N)
    echo "load_s=$(echo "$end - $start" | bc)" >>"$work/load.txt"
}

reload() {
    sql -e "DROP DATABASE erp; CREATE DATABASE erp"
    sql erp <"$root/scripts/erp_schema.sql"
    load
}

value() { grep -m1 "^$2=" "$1" | cut -d= -f2- | cut -d' ' -f1; }
median() { sort -n | awk '{ v[NR] = $1 } END { if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
loadavg() { cut -d' ' -f1 /proc/loadavg; }

echo "== load"
load
cat "$work/load.txt"

run_digest=""
connection=""
for round in $(seq 1 "$repeat"); do
    [ "$round" -gt 1 ] && reload
    log_args=()
    [ "$replay" != none ] && log_args=(--general-log "$work/run-$round.log")
    before=$(loadavg)
    tool "$tools/quarvel_bench" --env "$db/connection.env" --base-date "$base_date" "${log_args[@]}" \
        --summary "$work/run-$round.txt" >"$work/run-$round.out"
    echo "load_before=$before" >>"$work/run-$round.txt"
    echo "load_after=$(loadavg)" >>"$work/run-$round.txt"
    echo "round $round: run $(value "$work/run-$round.txt" wall_s) s" \
        "(cpu $(value "$work/run-$round.txt" cpu_s) s, load $before)"
    if [ "$round" -eq 1 ]; then
        cat "$work/run-1.out"
        run_digest=$(grep -m1 '^digest=' "$work/run-1.txt" | cut -d= -f2-)
        connection=$(value "$work/run-1.txt" run_connection_id)
    elif [ "$replay" != none ]; then
        rm -f "$work/run-$round.log"
    fi

    if [ "$replay" != none ]; then
        for mode in ${replay//,/ }; do
            reload
            # The replay is logged too, so that both sides pay the same for the general log.
            sql -e "SET GLOBAL general_log_file = '$work/replay.log'; SET GLOBAL general_log = ON"
            before=$(loadavg)
            status=0
            tool "$tools/quarvel_replay" --env "$db/connection.env" --log "$work/run-1.log" \
                --connection "$connection" --mode "$mode" --summary "$work/replay-$mode-$round.txt" \
                >/dev/null || status=$?
            sql -e "SET GLOBAL general_log = OFF"
            rm -f "$work/replay.log"
            [ "$status" -eq 0 ] || { echo "replay ($mode) failed: see $work/replay-$mode-$round.txt" >&2; exit 1; }
            echo "load_before=$before" >>"$work/replay-$mode-$round.txt"
            same=no
            [ "$(grep -m1 '^digest=' "$work/replay-$mode-$round.txt" | cut -d= -f2-)" = "$run_digest" ] && same=yes
            echo "same_records=$same" >>"$work/replay-$mode-$round.txt"
            echo "round $round: replay ($mode) $(value "$work/replay-$mode-$round.txt" wall_s) s" \
                "(cpu $(value "$work/replay-$mode-$round.txt" cpu_s) s, load $before, same records: $same)"
        done
    fi

    if [ -n "$plain" ]; then
        reload
        before=$(loadavg)
        tool "$tools/quarvel_bench" --env "$db/connection.env" --base-date "$base_date" \
            --summary "$work/plain-$round.txt" >"$work/plain-$round.out"
        echo "load_before=$before" >>"$work/plain-$round.txt"
        echo "round $round: run without general log $(value "$work/plain-$round.txt" wall_s) s" \
            "(cpu $(value "$work/plain-$round.txt" cpu_s) s, load $before)"
    fi
done

# Medians over the rounds.
collect() { for f in "$work"/$1-[0-9]*.txt; do if [ -f "$f" ]; then value "$f" "$2"; fi; done; }
run_wall=$(collect run wall_s | median)
{
    echo "size=$size"
    echo "seed=$seed"
    echo "rounds=$repeat"
    echo "nice=$niceness"
    echo "orders=$(value "$work/run-1.txt" orders)"
    echo "statements=$(value "$work/run-1.txt" statements)"
    echo "run_general_log=$([ "$replay" != none ] && echo on || echo off)"
    echo "run_wall_s=$run_wall"
    echo "run_wall_s_all=$(collect run wall_s | paste -sd' ')"
    echo "run_cpu_s=$(collect run cpu_s | median)"
    echo "run_cpu_user_s=$(collect run cpu_user_s | median)"
    echo "run_cpu_pct=$(collect run cpu_pct | median)"
    echo "run_ms_per_order=$(collect run ms_per_order | median)"
    echo "run_peak_rss_mib=$(collect run peak_rss_mib | median)"
    echo "run_longest_gap_ms=$(collect run longest_gap_ms | median)"
    echo "run_first_order_ms=$(collect run first_order_ms | median)"
    echo "run_longest_wait_gap_ms=$(collect run longest_wait_gap_ms | median)"
    if [ "$replay" != none ]; then
        for mode in ${replay//,/ }; do
            replay_wall=$(collect "replay-$mode" wall_s | median)
            echo "replay_${mode}_wall_s=$replay_wall"
            echo "replay_${mode}_wall_s_all=$(collect "replay-$mode" wall_s | paste -sd' ')"
            echo "replay_${mode}_cpu_s=$(collect "replay-$mode" cpu_s | median)"
            echo "replay_${mode}_cpu_user_s=$(collect "replay-$mode" cpu_user_s | median)"
            echo "run_over_replay_${mode}=$(echo "scale=3; $run_wall / $replay_wall" | bc)"
            echo "replay_${mode}_same_records=$(collect "replay-$mode" same_records | sort -u | paste -sd' ')"
        done
    fi
    if [ -n "$plain" ]; then
        echo "plain_run_wall_s=$(collect plain wall_s | median)"
        echo "plain_run_wall_s_all=$(collect plain wall_s | paste -sd' ')"
    fi
} >"$work/result.txt"
echo "== result ($work/result.txt)"
cat "$work/result.txt"
