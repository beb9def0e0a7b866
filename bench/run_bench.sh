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
#                      [--latency MS[,MS...]] [--compare OTHER_BUILD_DIR]
#                      [--durability flush|binlog|lazy]
#
#   --replay none   no general log and no replay (for the largest size)
#   --plain-run     in each round, also a run without the general log, to show what the
#                   log itself costs
#   --nice N        niceness of the server and the tools (default -10 as root, else 0):
#                   other work on the machine then waits for them rather than the reverse
#   --latency L     the runs and the replays reach the server through quarvel_delayproxy,
#                   which holds every chunk L ms (fractional) in each direction, as an
#                   office network would; a list (0,0.25) measures each latency in every
#                   round. 0 is the direct connection, without the relay. Loading the data
#                   stays direct. As root the relay runs at the lowest real-time priority.
#   --durability D  how the server makes a commit durable: flush (the default, and MariaDB's
#                   and MySQL's own: innodb_flush_log_at_trx_commit=1, a log flush per commit),
#                   binlog (flush, plus a binary log synced at each commit: MySQL 8's default,
#                   --log-bin --sync-binlog=1), lazy (innodb_flush_log_at_trx_commit=2, the
#                   tests' throwaway servers: the log written at commit, flushed once a second)
#   --compare DIR   also runs DIR's quarvel_bench (another build of the program) in every
#                   round and at every latency, alternating which build goes first, each on
#                   a fresh copy of the data; the figures of both are shown side by side.
#                   The replay then sends DIR's statement stream (the build compared against).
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
latencies=""
compare=""
durability=flush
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
    --latency) latencies=$2; shift 2 ;;
    --compare) compare=$2; shift 2 ;;
    --durability) durability=$2; shift 2 ;;
    *) echo "unknown argument: $1" >&2; exit 2 ;;
    esac
done
build=$(cd "$build" && pwd)
tools=$build/bench
needed="quarvel_benchgen quarvel_bench quarvel_replay"
[ -n "$latencies" ] && needed="$needed quarvel_delayproxy"
for tool in $needed; do
    [ -x "$tools/$tool" ] || { echo "$tools/$tool not built: cmake --build $build --target $tool" >&2; exit 1; }
done
if [ -n "$compare" ]; then
    [ -d "$compare" ] || { echo "--compare: no build folder $compare" >&2; exit 1; }
    compare=$(cd "$compare" && pwd)
    [ -x "$compare/bench/quarvel_bench" ] ||
        { echo "$compare/bench/quarvel_bench not built: cmake --build $compare --target quarvel_bench" >&2; exit 1; }
fi
for latency in ${latencies//,/ }; do
    [[ "$latency" =~ ^[0-9]+(\.[0-9]+)?$ ]] || { echo "--latency: not a number of ms: $latency" >&2; exit 2; }
done
[ -n "$work" ] || work=$build/bench-work/$size-seed$seed
mkdir -p "$work"
work=$(cd "$work" && pwd)
base_date=2016-01-01
db=$work/db
rm -f "$work"/*.txt "$work"/*.out "$work"/*.log "$work"/proxy.*

# shellcheck source=relay.sh
. "$here/relay.sh"
trap stop EXIT

echo "== data: size $size, seed $seed"
"$tools/quarvel_benchgen" --size "$size" --seed "$seed" --out "$work/data" | tee "$work/data.txt"

case "$durability" in
flush) durable_args="--innodb-flush-log-at-trx-commit=1" ;;
binlog) durable_args="--innodb-flush-log-at-trx-commit=1 --log-bin=$work/binlog --sync-binlog=1 --server-id=1" ;;
lazy) durable_args="--innodb-flush-log-at-trx-commit=2" ;;
*) echo "--durability: flush, binlog or lazy, not $durability" >&2; exit 2 ;;
esac
rm -f "$work"/binlog.*

echo "== server ($durability: $durable_args)"
QUARVEL_DB_SERVER_ARGS="${QUARVEL_DB_SERVER_ARGS:+$QUARVEL_DB_SERVER_ARGS }$durable_args" \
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
    local start ns
    start=$(date +%s%N)
    sql --local-infile=1 erp <"$work/data/load.sql" >/dev/null
    ns=$(( $(date +%s%N) - start ))
    printf 'load_s=%d.%09d\n' $((ns / 1000000000)) $((ns % 1000000000)) >>"$work/load.txt"
}

reload() {
    sql -e "DROP DATABASE erp; CREATE DATABASE erp"
    sql erp <"$root/scripts/erp_schema.sql"
    load
}

loadavg() { cut -d' ' -f1 /proc/loadavg; }

echo "== load"
load
cat "$work/load.txt"


# The builds whose runs are measured, and the latencies. Without --compare and --latency
# the files and keys are those of a plain benchmark (run-K.txt, run_wall_s, ...); with them
# each build and latency gets a tag in its file names (run-compare-lat0.25-K.txt) and a
# prefix in result.txt (compare_lat0.25_run_wall_s).
builds=(build)
declare -A bench_of=([build]="$tools/quarvel_bench")
if [ -n "$compare" ]; then
    builds=(build compare)
    bench_of[compare]="$compare/bench/quarvel_bench"
fi
lat_list=(0)
[ -n "$latencies" ] && IFS=, read -r -a lat_list <<<"$latencies"
# The replay sends the stream of the build compared against, when there is one.
stream_build=${builds[-1]}
tag() { # tag BUILD LATENCY
    local t=""
    [ -n "$compare" ] && t="$t-$1"
    [ -n "$latencies" ] && t="$t-lat$2"
    echo "$t"
}
replay_tag() { [ -n "$latencies" ] && echo "-lat$1" || true; }

# Starts the relay for `latency` when it is above 0 and sets `env` to the connection.env to
# use (conn_env): the relay's port in place of the server's.
conn_env=""
start_proxy() { # start_proxy LATENCY STATS_FILE
    conn_env=$db/connection.env
    if above_zero "$1"; then
        launch_proxy "$1" "$2" 86400
    fi
}

fresh=yes # the data just loaded is untouched
ensure_fresh() {
    [ "$fresh" = yes ] || reload
    fresh=no
}

stream_log=""
connection=""
declare -A digest_of
for round in $(seq 1 "$repeat"); do
    # Alternate which build goes first, so that neither always runs on a warmer server.
    order=("${builds[@]}")
    if [ ${#builds[@]} -eq 2 ] && [ $((round % 2)) -eq 0 ]; then
        order=("${builds[1]}" "${builds[0]}")
    fi
    for latency in "${lat_list[@]}"; do
        for b in "${order[@]}"; do
            t=$(tag "$b" "$latency")
            ensure_fresh
            log_args=()
            [ "$replay" != none ] && log_args=(--general-log "$work/run$t-$round.log")
            start_proxy "$latency" "$work/proxy$t-$round.txt"
            before=$(loadavg)
            tool "${bench_of[$b]}" --env "$conn_env" --base-date "$base_date" "${log_args[@]}" \
                --summary "$work/run$t-$round.txt" >"$work/run$t-$round.out"
            stop_proxy
            echo "load_before=$before" >>"$work/run$t-$round.txt"
            echo "load_after=$(loadavg)" >>"$work/run$t-$round.txt"
            label=""
            [ -n "$t" ] && label=" ${b}${latencies:+ at $latency ms}"
            echo "round $round:$label run $(value "$work/run$t-$round.txt" wall_s) s" \
                "(cpu $(value "$work/run$t-$round.txt" cpu_s) s, load $before)"
            digest=$(grep -m1 '^digest=' "$work/run$t-$round.txt" | cut -d= -f2-)
            if [ "$round" -eq 1 ] && [ "$latency" = "${lat_list[0]}" ]; then
                [ "$b" = "${builds[0]}" ] && cat "$work/run$t-$round.out"
                digest_of[$b]=$digest
            fi
            [ "$digest" = "${digest_of[$b]}" ] || echo "round $round:$label: records differ from round 1" >&2
            if [ -z "$stream_log" ] && [ "$b" = "$stream_build" ] && [ "$replay" != none ]; then
                stream_log=$work/run$t-$round.log
                connection=$(value "$work/run$t-$round.txt" run_connection_id)
            elif [ "$replay" != none ]; then
                rm -f "$work/run$t-$round.log"
            fi
        done

        if [ "$replay" != none ]; then
            for mode in ${replay//,/ }; do
                r=replay-$mode$(replay_tag "$latency")-$round
                ensure_fresh
                # The replay is logged too, so that both sides pay the same for the general log.
                sql -e "SET GLOBAL general_log_file = '$work/replay.log'; SET GLOBAL general_log = ON"
                start_proxy "$latency" "$work/proxy-$r.txt"
                before=$(loadavg)
                status=0
                tool "$tools/quarvel_replay" --env "$conn_env" --log "$stream_log" \
                    --connection "$connection" --mode "$mode" --summary "$work/$r.txt" >/dev/null || status=$?
                stop_proxy
                sql -e "SET GLOBAL general_log = OFF"
                rm -f "$work/replay.log"
                [ "$status" -eq 0 ] || { echo "replay ($mode) failed: see $work/$r.txt" >&2; exit 1; }
                echo "load_before=$before" >>"$work/$r.txt"
                same=no
                [ "$(grep -m1 '^digest=' "$work/$r.txt" | cut -d= -f2-)" = "${digest_of[$stream_build]}" ] && same=yes
                echo "same_records=$same" >>"$work/$r.txt"
                echo "round $round: replay ($mode${latencies:+ at $latency ms})" \
                    "$(value "$work/$r.txt" wall_s) s (cpu $(value "$work/$r.txt" cpu_s) s, load $before," \
                    "same records: $same)"
            done
        fi

        if [ -n "$plain" ]; then
            for b in "${order[@]}"; do
                t=$(tag "$b" "$latency")
                ensure_fresh
                start_proxy "$latency" "$work/proxy-plain$t-$round.txt"
                before=$(loadavg)
                tool "${bench_of[$b]}" --env "$conn_env" --base-date "$base_date" \
                    --summary "$work/plain$t-$round.txt" >"$work/plain$t-$round.out"
                stop_proxy
                echo "load_before=$before" >>"$work/plain$t-$round.txt"
                echo "round $round:${t:+ $b${latencies:+ at $latency ms}} run without general log" \
                    "$(value "$work/plain$t-$round.txt" wall_s) s (cpu $(value "$work/plain$t-$round.txt" cpu_s) s," \
                    "load $before)"
            done
        fi
    done
done

# Medians over the rounds.
collect() { for f in "$work"/$1-[0-9]*.txt; do if [ -f "$f" ]; then value "$f" "$2"; fi; done; }
# Per order, of each round: collect_per_order PREFIX KEY SCALE
collect_per_order() {
    for f in "$work"/$1-[0-9]*.txt; do
        if [ -f "$f" ]; then echo "$(value "$f" "$2") $(value "$f" orders) $3" | awk '{ printf "%.3f\n", $1 * $3 / $2 }'; fi
    done
}
{
    echo "size=$size"
    echo "seed=$seed"
    echo "rounds=$repeat"
    echo "nice=$niceness"
    echo "orders=$(value "$(ls "$work"/run*-1.txt | head -1)" orders)"
    echo "durability=$durability"
    echo "run_general_log=$([ "$replay" != none ] && echo on || echo off)"
    [ -n "$latencies" ] && echo "latencies_ms=$latencies"
    if [ -n "$compare" ]; then
        echo "build=$build"
        echo "compare=$compare"
        echo "records_same_in_both_builds=$([ "${digest_of[build]}" = "${digest_of[compare]}" ] && echo yes || echo no)"
    fi
    for latency in "${lat_list[@]}"; do
        for b in "${builds[@]}"; do
            t=$(tag "$b" "$latency")
            k=""
            [ -n "$t" ] && k="$(echo "${t#-}" | tr '-' '_')_"
            run_wall=$(collect "run$t" wall_s | median)
            echo "${k}statements=$(value "$work/run$t-1.txt" statements)"
            echo "${k}round_trips=$(value "$work/run$t-1.txt" round_trips)"
            echo "${k}round_trips_per_order=$(collect_per_order "run$t" round_trips 1 | median)"
            echo "${k}commits_per_order=$(collect_per_order "run$t" server_Com_commit 1 | median)"
            echo "${k}log_fsyncs_per_order=$(collect_per_order "run$t" server_Innodb_os_log_fsyncs 1 | median)"
            echo "${k}data_fsyncs_per_order=$(collect_per_order "run$t" server_Innodb_data_fsyncs 1 | median)"
            echo "${k}run_wall_s=$run_wall"
            echo "${k}run_wall_s_all=$(collect "run$t" wall_s | paste -sd' ')"
            echo "${k}run_cpu_s=$(collect "run$t" cpu_s | median)"
            echo "${k}run_cpu_user_s=$(collect "run$t" cpu_user_s | median)"
            echo "${k}run_cpu_pct=$(collect "run$t" cpu_pct | median)"
            echo "${k}run_cpu_ms_per_order=$(collect_per_order "run$t" cpu_s 1000 | median)"
            echo "${k}run_ms_per_order=$(collect "run$t" ms_per_order | median)"
            echo "${k}run_ms_per_order_all=$(collect "run$t" ms_per_order | paste -sd' ')"
            echo "${k}run_peak_rss_mib=$(collect "run$t" peak_rss_mib | median)"
            echo "${k}run_longest_gap_ms=$(collect "run$t" longest_gap_ms | median)"
            echo "${k}run_first_order_ms=$(collect "run$t" first_order_ms | median)"
            echo "${k}run_longest_wait_gap_ms=$(collect "run$t" longest_wait_gap_ms | median)"
            if [ -n "$latencies" ] && above_zero "$latency"; then
                echo "${k}proxy_late_mean_us=$(collect "proxy$t" late_mean_us | median)"
            fi
            if [ "$replay" != none ]; then
                rt=$(replay_tag "$latency")
                for mode in ${replay//,/ }; do
                    replay_wall=$(collect "replay-$mode$rt" wall_s | median)
                    echo "${k}run_over_replay_${mode}=$(ratio "$run_wall" "$replay_wall")"
                done
            fi
            if [ -n "$plain" ]; then
                echo "${k}plain_run_wall_s=$(collect "plain$t" wall_s | median)"
                echo "${k}plain_run_wall_s_all=$(collect "plain$t" wall_s | paste -sd' ')"
                echo "${k}plain_run_ms_per_order=$(collect "plain$t" ms_per_order | median)"
            fi
        done
        if [ -n "$compare" ]; then
            # The builds' runs of one round are minutes apart at most, so the ratio within a
            # round is less moved by the machine's load than the ratio of the medians.
            k=$(tag build "$latency")
            k="$(echo "${k#-}" | tr '-' '_')_"
            for round in $(seq 1 "$repeat"); do
                echo "$(value "$work/run$(tag build "$latency")-$round.txt" ms_per_order)" \
                    "$(value "$work/run$(tag compare "$latency")-$round.txt" ms_per_order)" | awk '{ printf "%.3f\n", $1 / $2 }'
            done >"$work/ratios.tmp"
            echo "${k}over_compare_by_round=$(median <"$work/ratios.tmp")"
            echo "${k}over_compare_by_round_all=$(paste -sd' ' "$work/ratios.tmp")"
            rm -f "$work/ratios.tmp"
        fi
        if [ "$replay" != none ]; then
            rt=$(replay_tag "$latency")
            k=""
            [ -n "$rt" ] && k="${rt#-}_"
            for mode in ${replay//,/ }; do
                echo "${k}replay_${mode}_wall_s=$(collect "replay-$mode$rt" wall_s | median)"
                echo "${k}replay_${mode}_wall_s_all=$(collect "replay-$mode$rt" wall_s | paste -sd' ')"
                echo "${k}replay_${mode}_cpu_s=$(collect "replay-$mode$rt" cpu_s | median)"
                echo "${k}replay_${mode}_cpu_user_s=$(collect "replay-$mode$rt" cpu_user_s | median)"
                echo "${k}replay_${mode}_round_trips=$(collect "replay-$mode$rt" round_trips | median)"
                echo "${k}replay_${mode}_same_records=$(collect "replay-$mode$rt" same_records | sort -u | paste -sd' ')"
            done
        fi
    done
} >"$work/result.txt"
echo "== result ($work/result.txt)"
cat "$work/result.txt"

# Side by side: one column per latency and build, medians over the rounds.
if [ -n "$latencies" ] || [ -n "$compare" ]; then
    get() { grep -m1 "^$1=" "$work/result.txt" | cut -d= -f2-; }
    key() { local t; t=$(tag "$1" "$2"); [ -n "$t" ] && echo "$(echo "${t#-}" | tr '-' '_')_$3" || echo "$3"; }
    echo
    echo "== side by side (medians of $repeat rounds; build = $build${compare:+, compare = $compare})"
    printf '%-34s' ""
    for latency in "${lat_list[@]}"; do for b in "${builds[@]}"; do printf '%18s' "$b ${latency} ms"; done; done
    echo
    rows=("ms per order:run_ms_per_order" "round trips per order:round_trips_per_order"
        "client CPU ms per order:run_cpu_ms_per_order" "run wall s:run_wall_s")
    if [ "$replay" != none ]; then
        for mode in ${replay//,/ }; do rows+=("run / replay $mode ($stream_build's stream):run_over_replay_$mode"); done
    fi
    [ -n "$plain" ] && rows+=("ms per order, no general log:plain_run_ms_per_order")
    [ -n "$latencies" ] && rows+=("relay, mean µs late per chunk:proxy_late_mean_us")
    for row in "${rows[@]}"; do
        printf '%-34s' "${row%%:*}"
        for latency in "${lat_list[@]}"; do
            for b in "${builds[@]}"; do printf '%18s' "$(get "$(key "$b" "$latency" "${row#*:}")")"; done
        done
        echo
    done
    if [ -n "$compare" ]; then
        printf '%-34s' "ms per order, build / compare"
        for latency in "${lat_list[@]}"; do
            printf '%18s%18s' \
                "$(ratio "$(get "$(key build "$latency" run_ms_per_order)")" "$(get "$(key compare "$latency" run_ms_per_order)")")" ""
        done
        echo
        printf '%-34s' "  the same, median of the rounds'"
        for latency in "${lat_list[@]}"; do
            printf '%18s%18s' "$(get "$(key build "$latency" over_compare_by_round)")" ""
        done
        echo
    fi
fi
