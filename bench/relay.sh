# Sourced by run_bench.sh and proxy_accuracy.sh: the delay relay in front of the throwaway
# server, stopping both on exit, and the figures helpers they print with (in awk, which every
# Debian has, so that the benchmark needs nothing beyond scripts/install_deps.sh). Expects
# root, tools, work, db and niceness to be set; the server's connection.env read before a
# relay starts.

# As root (niceness below 0) the relay takes the lowest real-time priority too, so that the
# rest of the machine's work does not add to its delay.
proxy_args=()
[ "$niceness" -lt 0 ] && proxy_args=(--realtime)
proxy_pid=""
conn_env=""
stop_proxy() {
    if [ -n "$proxy_pid" ]; then
        kill "$proxy_pid" 2>/dev/null || true
        wait "$proxy_pid" 2>/dev/null || true
        proxy_pid=""
    fi
}
stop() {
    stop_proxy
    "$root/scripts/erp_db.sh" stop "$db" >/dev/null 2>&1 || true
}

# launch_proxy DELAY_MS STATS_FILE LIFETIME_S: a relay holding every chunk DELAY_MS in each
# direction; conn_env then names a connection.env that goes through it.
launch_proxy() {
    rm -f "$work/proxy.port"
    # Started through nice itself, not the tool() function, which would put a subshell
    # between: $! is then the relay, whose end (and its stats file) `wait` sees.
    nice -n "$niceness" "$tools/quarvel_delayproxy" --target-port "$QUARVEL_DB_PORT" --delay-ms "$1" "${proxy_args[@]}" \
        --port-file "$work/proxy.port" --stats-file "$2" --lifetime-s "$3" &
    proxy_pid=$!
    for _ in $(seq 1 100); do
        [ -s "$work/proxy.port" ] && break
        kill -0 "$proxy_pid" 2>/dev/null || break
        sleep 0.05
    done
    [ -s "$work/proxy.port" ] || { echo "quarvel_delayproxy did not start" >&2; exit 1; }
    sed "s/^QUARVEL_DB_PORT=.*/QUARVEL_DB_PORT=$(cat "$work/proxy.port")/" "$db/connection.env" >"$work/proxy.env"
    conn_env=$work/proxy.env
}

value() { grep -m1 "^$2=" "$1" | cut -d= -f2- | cut -d' ' -f1; }
median() { sort -n | awk '{ v[NR] = $1 } END { if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
# ratio A B: A / B to three decimals; nothing when B is empty or zero.
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (b + 0 != 0) printf "%.3f\n", a / b }'; }
# above_zero MS: whether a latency (a decimal number of ms) is above 0.
above_zero() { awk -v x="$1" 'BEGIN { exit !(x + 0 > 0) }'; }
