#!/usr/bin/env bash
# Whether two builds send the server the same statements and leave the same records: the
# synthetic ERP of a size and seed (quarvel_benchgen) on a throwaway server
# (scripts/erp_db.sh, stopped on exit), and for each build and each road (step by step,
# `--batch-orders 0`, and the program's default batches) the same data reloaded and one
# quarvel_bench run with the general log on. From the log it keeps the run's statement
# stream: the entries of the run's own connections, command and text, without thread ids
# and time stamps; from the run, the digest of comissao_clie.
#
#   bench/compare_streams.sh --build DIR [--compare OTHER_BUILD_DIR] [--size S|M|L]
#                            [--seed N] [--work DIR]
#
# Writes WORK/<build>-<road>.stream, .digest and .out (the run's figures), with <build>
# "build" or "compare" and <road> "step" or "batch" (WORK defaults to
# BUILD/stream-work/SIZE-seedN). With --compare it prints, per road, whether the two
# builds' streams are the same byte for byte and whether their digests match, and exits 0
# only when all of them do (1 otherwise, 2 on a usage error). Without it, it writes the
# streams and digests of the one build.
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
root=$(cd "$here/.." && pwd)
usage="usage: $0 --build DIR [--compare OTHER_BUILD_DIR] [--size S|M|L] [--seed N] [--work DIR]"
size=S
seed=1
build=""
compare=""
work=""
while [ $# -gt 0 ]; do
    case "$1" in
    --build | --compare | --size | --seed | --work)
        [ $# -ge 2 ] || { echo "$1 needs a value; $usage" >&2; exit 2; }
        case "$1" in
        --build) build=$2 ;;
        --compare) compare=$2 ;;
        --size) size=$2 ;;
        --seed) seed=$2 ;;
        --work) work=$2 ;;
        esac
        shift 2 ;;
    *) echo "unknown argument: $1; $usage" >&2; exit 2 ;;
    esac
done
[ -n "$build" ] || { echo "$usage" >&2; exit 2; }
case "$size" in S | M | L) ;; *) echo "--size: S, M or L, not $size" >&2; exit 2 ;; esac
[[ "$seed" =~ ^[0-9]+$ ]] || { echo "--seed: not a whole number: $seed" >&2; exit 2; }
[ -d "$build" ] || { echo "--build: no build folder $build" >&2; exit 2; }
build=$(cd "$build" && pwd)
for tool in quarvel_benchgen quarvel_bench; do
    [ -x "$build/bench/$tool" ] || { echo "$build/bench/$tool not built: cmake --build $build --target $tool" >&2; exit 1; }
done
labels=(build)
declare -A bench_of=([build]="$build/bench/quarvel_bench")
if [ -n "$compare" ]; then
    [ -d "$compare" ] || { echo "--compare: no build folder $compare" >&2; exit 2; }
    compare=$(cd "$compare" && pwd)
    [ -x "$compare/bench/quarvel_bench" ] ||
        { echo "$compare/bench/quarvel_bench not built: cmake --build $compare --target quarvel_bench" >&2; exit 1; }
    labels=(build compare)
    bench_of[compare]="$compare/bench/quarvel_bench"
fi
[ -n "$work" ] || work=$build/stream-work/$size-seed$seed
mkdir -p "$work"
work=$(cd "$work" && pwd)
db=$work/db
base_date=2016-01-01
rm -f "$work"/*.stream "$work"/*.digest "$work"/*.out "$work"/*.log "$work"/*.summary

stop() { "$root/scripts/erp_db.sh" stop "$db" >/dev/null 2>&1 || true; }
trap stop EXIT
# A signal ends the script through exit, so that the EXIT trap stops the server then too.
trap 'exit 130' INT
trap 'exit 143' TERM HUP

echo "== data: size $size, seed $seed"
"$build/bench/quarvel_benchgen" --size "$size" --seed "$seed" --out "$work/data" >"$work/data.txt"
echo "== server"
"$root/scripts/erp_db.sh" start "$db" >/dev/null
# shellcheck disable=SC1091
. "$db/connection.env"
sql() { mariadb --no-defaults -uroot --socket="$QUARVEL_DB_SOCKET" "$@"; }
reload() {
    sql -e "DROP DATABASE erp; CREATE DATABASE erp"
    sql erp <"$root/scripts/erp_schema.sql"
    sql --local-infile=1 erp <"$work/data/load.sql" >/dev/null
}

# The run's statement stream out of a general log, on standard output. The run's own
# connections are those that connect while the log is on: quarvel_bench turns the log on
# from its monitor connection, opened before, whose counter readings are no part of the run.
# A line that starts an entry is "[yymmdd hh:mm:ss]\t\t<id> <command>\t<argument>" (with a
# time stamp, one tab stands for the two); a statement over several lines goes on in lines
# without that head, and the server writes its heading again whenever it opens the file.
# What varies between two runs of one build, and only that, is normalised:
# - the thread ids and time stamps are dropped; each connection is named by the order in
#   which it connected ("#1", "#2", ...);
# - the entries are grouped by connection, each connection's in the order the server
#   received them: the order between two connections working at once (the helper thread's
#   and the run's) follows the threads' timing;
# - the claim's check between orders ("SELECT COALESCE(IS_USED_LOCK(...") is dropped: the
#   run asks it when a few seconds have passed since the last one, so how many there are and
#   where they fall follows the clock.
stream_of() { # stream_of LOG
    awk '
    function flush() {
        if (cur == "") return
        if (!(cmd == "Query" && text ~ /^SELECT COALESCE\(IS_USED_LOCK\(/)) {
            n[cur]++
            entry[cur, n[cur]] = cmd "\t" text
        }
        cur = ""
    }
    function head(line,    rest, id) {
        if (line ~ /^\t\t/) rest = substr(line, 3)
        else if (match(line, /^[0-9][0-9][0-9][0-9][0-9][0-9] [ 0-9][0-9]:[0-9][0-9]:[0-9][0-9]\t/)) rest = substr(line, RLENGTH + 1)
        else return 0
        if (!match(rest, /^ *[0-9]+ [^\t]+\t/)) return 0
        id = substr(rest, 1, RLENGTH)
        sub(/^ */, "", id)
        hid = id; sub(/ .*/, "", hid)
        hcmd = id; sub(/^[0-9]+ /, "", hcmd); sub(/\t$/, "", hcmd)
        htext = substr(rest, RLENGTH + 1)
        return 1
    }
    function heading(line) {
        return line ~ /^Time\t/ || line ~ /^Tcp port: / || line ~ /, Version: .*started with:$/
    }
    {
        if (head($0)) {
            flush()
            if (hcmd == "Connect" && !(hid in ordinal)) ordinal[hid] = ++connections
            if (hid in ordinal) { cur = hid; cmd = hcmd; text = htext }
        } else if (heading($0)) {
            flush()
        } else if (cur != "") {
            text = text "\n" $0
        }
    }
    END {
        flush()
        for (id in ordinal) byOrdinal[ordinal[id]] = id
        for (k = 1; k <= connections; k++) {
            id = byOrdinal[k]
            for (i = 1; i <= n[id]; i++) printf "#%d\t%s\n", k, entry[id, i]
        }
    }' "$1"
}

# The program lists some sets (a batch's buyers in its reads) in the order of a QSet, which a
# process otherwise seeds at random: QT_HASH_SEED=0 gives every run the same order, so that
# only what a build itself changes shows in its stream.
roads=(step batch)
declare -A road_args=([step]="--batch-orders 0" [batch]="")
status=0
for label in "${labels[@]}"; do
    for road in "${roads[@]}"; do
        t=$label-$road
        reload
        # shellcheck disable=SC2086 # road_args holds the options, split at blanks
        if ! QT_HASH_SEED=0 "${bench_of[$label]}" --env "$db/connection.env" --base-date "$base_date" ${road_args[$road]} \
            --general-log "$work/$t.log" --summary "$work/$t.summary" >"$work/$t.out" 2>&1; then
            echo "$label, $road: quarvel_bench failed (see $work/$t.out)" >&2
            status=1
        fi
        stream_of "$work/$t.log" >"$work/$t.stream"
        grep -m1 '^digest=' "$work/$t.summary" 2>/dev/null | cut -d= -f2- >"$work/$t.digest" || true
        entries=$(grep -c $'^#[0-9]*\t' "$work/$t.stream" || true)
        echo "$label, $road: $entries entries, records $(cat "$work/$t.digest")"
        rm -f "$work/$t.log"
    done
done

if [ -n "$compare" ]; then
    echo "== build = $build, compare = $compare"
    for road in "${roads[@]}"; do
        if cmp -s "$work/build-$road.stream" "$work/compare-$road.stream"; then
            streams="identical"
        else
            first=$(cmp "$work/build-$road.stream" "$work/compare-$road.stream" 2>&1 || true)
            streams="DIFFER (${first//"$work/"/})"
            status=1
        fi
        if [ -s "$work/build-$road.digest" ] && cmp -s "$work/build-$road.digest" "$work/compare-$road.digest"; then
            digests="match"
        else
            digests="DIFFER"
            status=1
        fi
        echo "$road: streams $streams; digests $digests"
    done
fi
echo "== files in $work"
exit "$status"
