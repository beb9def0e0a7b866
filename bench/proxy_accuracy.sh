#!/usr/bin/env bash
# How closely quarvel_delayproxy keeps its delay, seen from the program's side: N round
# trips of "select 1" through the Qt MySQL driver (quarvel_replay --mode qt), direct and
# through the relay at 0 and at each latency, alternating for --repeat rounds on a
# throwaway server; then the relay's own self-test (one-byte round trips to an echo
# server). Prints, per latency, the median µs per round trip and what the relay added
# against the 2 x MS that it should add. The server is stopped on exit.
#
#   bench/proxy_accuracy.sh [--build DIR] [--latency MS[,MS...]] [--count N] [--repeat N]
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
root=$(cd "$here/.." && pwd)
build=${BUILD_DIR:-$root/build}
latencies=0.25
count=5000
repeat=5
while [ $# -gt 0 ]; do
    case "$1" in
    --build) build=$2; shift 2 ;;
    --latency) latencies=$2; shift 2 ;;
    --count) count=$2; shift 2 ;;
    --repeat) repeat=$2; shift 2 ;;
    *) echo "unknown argument: $1" >&2; exit 2 ;;
    esac
done
build=$(cd "$build" && pwd)
tools=$build/bench
for tool in quarvel_replay quarvel_delayproxy; do
    [ -x "$tools/$tool" ] || { echo "$tools/$tool not built: cmake --build $build --target $tool" >&2; exit 1; }
done
for latency in ${latencies//,/ }; do
    [[ "$latency" =~ ^[0-9]+(\.[0-9]+)?$ ]] || { echo "--latency: not a number of ms: $latency" >&2; exit 2; }
done
work=$build/bench-work/proxy-accuracy
mkdir -p "$work"
rm -f "$work"/*.txt "$work"/proxy.*
db=$work/db
niceness=0
[ "$(id -u)" -eq 0 ] && niceness=-10
tool() { nice -n "$niceness" "$@"; }

# shellcheck source=relay.sh
. "$here/relay.sh"
trap stop EXIT

"$root/scripts/erp_db.sh" start "$db" >/dev/null
# shellcheck disable=SC1091
. "$db/connection.env"
# A general log of one connection that sends `count` times "select 1".
{
    echo "Time\tId Command\tArgument"
    for _ in $(seq 1 "$count"); do printf '\t\t    7 Query\tselect 1\n'; done
} >"$work/select1.log"

# direct, or through the relay holding MS: sets conn_env
start_proxy() {
    conn_env=$db/connection.env
    [ "$1" = direct ] || launch_proxy "$1" "$2" 3600
}


paths=(direct 0 ${latencies//,/ })
for round in $(seq 1 "$repeat"); do
    for path in "${paths[@]}"; do
        start_proxy "$path" "$work/proxy-$path-$round.txt"
        tool "$tools/quarvel_replay" --env "$conn_env" --log "$work/select1.log" --connection 7 --mode qt \
            --summary "$work/replay-$path-$round.txt" >/dev/null
        stop_proxy
        rt=$(value "$work/replay-$path-$round.txt" round_trips)
        wall=$(value "$work/replay-$path-$round.txt" wall_s)
        echo "$wall $rt" | awk '{ printf "%.1f\n", 1e6 * $1 / $2 }' >>"$work/us-$path.txt"
    done
    echo "round $round: $(for p in "${paths[@]}"; do printf '%s %s µs  ' "$p" "$(tail -1 "$work/us-$p.txt")"; done)"
done

direct=$(median <"$work/us-direct.txt")
relay0=$(median <"$work/us-0.txt")
echo
echo "== select 1 through QMYSQL, $count round trips, medians of $repeat rounds (µs per round trip)"
printf '%-22s %10s %12s %12s %18s\n' path "µs/trip" "added" "expected" "added - expected"
printf '%-22s %10s\n' direct "$direct"
for path in "${paths[@]:1}"; do
    us=$(median <"$work/us-$path.txt")
    late=$(for f in "$work"/proxy-"$path"-*.txt; do value "$f" late_mean_us; done | median)
    echo "$path $us $direct $late" | awk '{ added = $2 - $3; expected = 2000 * $1;
        printf "%-22s %10.1f %12.1f %12.1f %18.1f   (relay: mean %.1f µs after due per chunk)\n",
        "relay " $1 " ms", $2, added, expected, added - expected, $4 }'
done
echo
echo "== self-test: one-byte round trips to an echo server, direct and through the relay"
for path in "${paths[@]:1}"; do
    tool "$tools/quarvel_delayproxy" --self-test --delay-ms "$path" --count "$count" "${proxy_args[@]}" |
        grep -E '^(delay_ms|direct_us_median|relayed_us_median|relayed_us_p90|added_us_median|expected_added_us|late_mean_us)=' |
        paste -sd' '
done
