#!/usr/bin/env bash
# Starts, breaks and stops a throwaway three-node Galera cluster on 127.0.0.1 for the tests.
#
#   scripts/galera_db.sh start DIR [auto]   three nodes in DIR/node1..3, node 1 bootstrapping the
#                                           cluster; the database "erp" with the ERP schema; returns
#                                           once every node is Synced in a cluster of 3. Each node
#                                           names its client address (wsrep_node_incoming_address);
#                                           with "auto" none does, as a cluster set up with the
#                                           documented minimum: wsrep_incoming_addresses then
#                                           reads AUTO,AUTO,AUTO
#   scripts/galera_db.sh stop DIR           stop every node, whatever its state
#   scripts/galera_db.sh kill-node DIR N    kill -9 node N (and its state transfer, if any),
#                                           then wait until the others have noticed
#   scripts/galera_db.sh stop-node DIR N    shut node N down cleanly (it leaves the cluster)
#   scripts/galera_db.sh isolate-node DIR N cut node N off the others while it runs: it loses
#                                           the quorum and refuses queries, the others go on
#   scripts/galera_db.sh start-node DIR N   start node N again and wait until it is Synced
#   scripts/galera_db.sh restore DIR        bring the cluster back to three Synced nodes: an
#                                           isolated node rejoins, a lone survivor is made
#                                           Primary again, stopped nodes rejoin
#   scripts/galera_db.sh status DIR         each node: running or not, state, component, size
#
# After "start", DIR/nodeN/connection.env holds node N's connection as erp_db.sh writes it
# (QUARVEL_DB_HOST, _PORT, _NAME, _USER, _PASSWORD, _SOCKET), and DIR/connection.env is
# node 1's. The user has every privilege WITH GRANT OPTION, as on erp_db.sh's server.
#
# Each node reads only its own DIR/nodeN/my.cnf (--defaults-file): the state transfer
# scripts read the server's option file, and would read /etc/mysql with --no-defaults. The
# transfer is "mariabackup", since "rsync" cannot write into the joiner's folder when the
# server runs as root.
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
usage="usage: $0 start DIR [auto], stop|restore|status DIR, or kill-node|stop-node|isolate-node|start-node DIR N"
cmd=${1:-}
dir=${2:-}
[ -n "$cmd" ] && [ -n "$dir" ] || { echo "$usage" >&2; exit 2; }
mkdir -p "$dir"
dir=$(cd "$dir" && pwd)
nodes=(1 2 3)
provider=/usr/lib/galera/libgalera_smm.so
# Bounds of the waits: a joiner's state transfer on a busy two-core machine takes tens of
# seconds, so these are generous; they only stop a wait that would never end.
sync_timeout=${QUARVEL_GALERA_SYNC_TIMEOUT:-240}

node_dir() { echo "$dir/node$1"; }
node_pid() { [ -f "$(node_dir "$1")/mariadbd.pid" ] && cat "$(node_dir "$1")/mariadbd.pid"; }
# The pid file may outlive its server (kill -9); a pid counts only while it is a mariadbd.
# A killed server stays a zombie until it is reaped: its empty cmdline tells it from a live one.
pid_alive() { grep -q mariadbd "/proc/$1/cmdline" 2>/dev/null; }
node_running() {
    local pid
    pid=$(node_pid "$1") || return 1
    pid_alive "$pid"
}
as_root() {
    local n=$1
    shift
    mariadb --no-defaults -uroot --socket="$(node_dir "$n")/mariadbd.sock" --batch --skip-column-names "$@"
}
status_of() { as_root "$1" -e "show global status like '$2'" 2>/dev/null | cut -f2; }

check_node() {
    case "${1:-}" in
    1 | 2 | 3) ;;
    *) echo "$usage" >&2; exit 2 ;;
    esac
}

# Each node runs in a session of its own (setsid), so that killing its group also ends a
# state transfer it has started (mariabackup, socat).
kill_node() {
    local pid
    pid=$(node_pid "$1") || return 0
    if node_running "$1"; then
        kill -9 -- "-$pid" 2>/dev/null || kill -9 "$pid" 2>/dev/null || true
        for _ in $(seq 1 100); do
            pid_alive "$pid" || break
            sleep 0.1
        done
    fi
    rm -f "$(node_dir "$1")/mariadbd.pid"
}

stop_node() {
    local pid
    pid=$(node_pid "$1") || return 0
    if node_running "$1"; then
        kill "$pid" 2>/dev/null || true
        for _ in $(seq 1 600); do
            pid_alive "$pid" || break
            sleep 0.1
        done
    fi
    # What is left (a server that did not stop, a transfer still running) goes with the group.
    kill_node "$1"
}

write_config() {
    local n=$1 d
    d=$(node_dir "$n")
    # shellcheck disable=SC1091
    . "$dir/ports.env"
    local port_var=port$n gcomm_var=gcomm$n ist_var=ist$n sst_var=sst$n incoming=""
    [ "$incoming_address" = auto ] || incoming="wsrep-node-incoming-address=127.0.0.1:${!port_var}"
    cat >"$d/my.cnf" <<CNF
[mysqld]
user=$(id -un)
datadir=$d/data
tmpdir=$d/tmp
socket=$d/mariadbd.sock
pid-file=$d/mariadbd.pid
log-error=$d/mariadbd.err
port=${!port_var}
bind-address=127.0.0.1
skip-name-resolve
max-connections=200
innodb-buffer-pool-size=64M
innodb-log-file-size=16M
innodb-flush-log-at-trx-commit=2
binlog-format=ROW
default-storage-engine=InnoDB
innodb-autoinc-lock-mode=2
wsrep-on=ON
wsrep-provider=$provider
wsrep-cluster-name=quarvel_test
wsrep-cluster-address=gcomm://127.0.0.1:$gcomm1,127.0.0.1:$gcomm2,127.0.0.1:$gcomm3
wsrep-node-name=node$n
wsrep-node-address=127.0.0.1:${!gcomm_var}
$incoming
wsrep-sst-receive-address=127.0.0.1:${!sst_var}
wsrep-sst-method=mariabackup
wsrep-sst-auth=sst:$sst_password
wsrep-provider-options="gmcast.listen_addr=tcp://127.0.0.1:${!gcomm_var};ist.recv_addr=127.0.0.1:${!ist_var};gcache.size=32M"
CNF
}

# Starts node N in the background; "--wsrep-new-cluster" as $2 bootstraps a new cluster.
launch_node() {
    local n=$1 d mariadbd_bin
    d=$(node_dir "$n")
    shift
    mariadbd_bin=$(command -v mariadbd 2>/dev/null || echo /usr/sbin/mariadbd)
    rm -f "$d/mariadbd.pid"
    setsid "$mariadbd_bin" --defaults-file="$d/my.cnf" "$@" </dev/null >/dev/null 2>&1 &
    # The server writes its pid file only once it is up; until then, remember the process,
    # and wait until it is the server (the fork is still this script for a moment).
    local pid=$!
    echo "$pid" >"$d/mariadbd.pid"
    for _ in $(seq 1 50); do
        pid_alive "$pid" && return 0
        kill -0 "$pid" 2>/dev/null || return 0
        sleep 0.1
    done
}

# Starts node N again into the running cluster. A node that was killed has no position in
# grastate.dat: it is recovered from InnoDB first (as the system's galera_recovery does), so
# that the node catches up from a donor's cache (IST) instead of a full copy.
rejoin_node() {
    local n=$1 d position
    d=$(node_dir "$n")
    position=""
    if [ -d "$d/data/mysql" ] && ! grep -q '^seqno: *[0-9]' "$d/data/grastate.dat" 2>/dev/null; then
        position=$("$(command -v mariadbd 2>/dev/null || echo /usr/sbin/mariadbd)" \
            --defaults-file="$d/my.cnf" --wsrep-recover --log-error="$d/recover.err" >/dev/null 2>&1 &&
            sed -n 's/.*WSREP: Recovered position: *//p' "$d/recover.err" | tail -n 1) || position=""
    fi
    if [ -n "$position" ]; then
        launch_node "$n" --wsrep-start-position="$position"
    else
        launch_node "$n"
    fi
}

node_failed() {
    echo "node $1: $2; the end of $(node_dir "$1")/mariadbd.err:" >&2
    tail -n 20 "$(node_dir "$1")/mariadbd.err" >&2 2>/dev/null || true
    return 1
}

# Waits until node N answers and is Synced in a Primary component of `size` nodes.
wait_synced() {
    local n=$1 size=$2 deadline=$((SECONDS + sync_timeout)) state cluster
    while [ $SECONDS -lt $deadline ]; do
        node_running "$n" || { node_failed "$n" "the server stopped"; return 1; }
        state=$(status_of "$n" wsrep_local_state_comment || true)
        cluster=$(status_of "$n" wsrep_cluster_size || true)
        [ "$state" = Synced ] && [ "$cluster" = "$size" ] && return 0
        sleep 0.5
    done
    node_failed "$n" "not Synced in a cluster of $size after ${sync_timeout}s (state '${state:-}', size '${cluster:-}')"
}

port_free() { ! (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null; }

# Twelve distinct free ports: per node the client's, the group's (gcomm), the incremental
# transfer's (IST) and the full transfer's (SST). A transfer's port is listened on only while a
# node joins, so it is chosen below the range the system hands out to outgoing connections
# (ip_local_port_range): there no connection of a busy machine holds it by the time it is needed.
pick_ports() {
    local taken=" " p kind n low=10000 high=32768
    read -r high _ </proc/sys/net/ipv4/ip_local_port_range 2>/dev/null || high=32768
    [ "$high" -ge $((low + 2000)) ] 2>/dev/null || { low=20000; high=60000; }
    : >"$dir/ports.env"
    for kind in port gcomm ist sst; do
        for n in "${nodes[@]}"; do
            while :; do
                p=$((low + (RANDOM * 32768 + RANDOM) % (high - low)))
                case "$taken" in *" $p "*) continue ;; esac
                port_free "$p" && break
            done
            taken+="$p "
            echo "$kind$n=$p" >>"$dir/ports.env"
        done
    done
    echo "sst_password=$(head -c 12 /dev/urandom | od -An -tx1 | tr -d ' \n')" >>"$dir/ports.env"
}

write_connection() {
    local n=$1 d port_var=port$1
    d=$(node_dir "$n")
    # shellcheck disable=SC1091
    . "$dir/ports.env"
    (
        umask 077
        cat >"$d/connection.env" <<ENV
QUARVEL_DB_HOST=127.0.0.1
QUARVEL_DB_PORT=${!port_var}
QUARVEL_DB_NAME=erp
QUARVEL_DB_USER=$user
QUARVEL_DB_PASSWORD=$password
QUARVEL_DB_SOCKET=$d/mariadbd.sock
ENV
    )
}

start_cluster() {
    local n
    for n in 3 2 1; do stop_node "$n"; done
    rm -rf "${dir:?}"/node* "$dir/connection.env" "$dir/ports.env"
    pick_ports
    for n in "${nodes[@]}"; do
        mkdir -p "$(node_dir "$n")/data" "$(node_dir "$n")/tmp"
        write_config "$n"
    done
    # Only node 1 is initialised; the others start from a copy of its data.
    mariadb-install-db --no-defaults --user="$(id -un)" --datadir="$(node_dir 1)/data" \
        --tmpdir="$(node_dir 1)/tmp" --innodb-log-file-size=16M --auth-root-authentication-method=socket --skip-test-db \
        >"$(node_dir 1)/install.log" 2>&1 || { cat "$(node_dir 1)/install.log" >&2; return 1; }
    launch_node 1 --wsrep-new-cluster
    wait_synced 1 1 || return 1

    # shellcheck disable=SC1091
    . "$dir/ports.env"
    user=quarvel
    password=$(head -c 12 /dev/urandom | od -An -tx1 | tr -d ' \n')
    as_root 1 <<SQL || return 1
CREATE USER 'sst'@'localhost' IDENTIFIED BY '$sst_password';
GRANT RELOAD, PROCESS, LOCK TABLES, BINLOG MONITOR ON *.* TO 'sst'@'localhost';
CREATE DATABASE erp;
CREATE USER '$user'@'127.0.0.1' IDENTIFIED BY '$password';
GRANT ALL PRIVILEGES ON *.* TO '$user'@'127.0.0.1' WITH GRANT OPTION;
SQL
    as_root 1 erp <"$here/erp_schema.sql" || return 1

    # The others start from a copy of node 1's data at the cluster's position, which they
    # join without a state transfer (two full transfers, one donor at a time, took three
    # times as long). A node started later by start-node or restore catches up the same way,
    # or by a full transfer when the donor's cache no longer holds what it missed.
    stop_node 1
    grep -q '^seqno: *[0-9]' "$(node_dir 1)/data/grastate.dat" ||
        { echo "node 1 left no position in grastate.dat" >&2; return 1; }
    for n in 2 3; do
        rm -rf "$(node_dir "$n")/data"
        cp -a "$(node_dir 1)/data" "$(node_dir "$n")/data" || return 1
        sed -i 's/^safe_to_bootstrap:.*/safe_to_bootstrap: 0/' "$(node_dir "$n")/data/grastate.dat" || return 1
    done
    launch_node 1 --wsrep-new-cluster
    wait_synced 1 1 || return 1
    launch_node 2
    launch_node 3
    for n in "${nodes[@]}"; do
        wait_synced "$n" 3 || return 1
        write_connection "$n"
    done
    cp "$(node_dir 1)/connection.env" "$dir/connection.env"
}

running_nodes() {
    local n
    for n in "${nodes[@]}"; do node_running "$n" && echo "$n"; done
    return 0
}

# Waits until every running node sees a component of as many nodes as are running: after a
# node is killed or isolated, the others have noticed (a Primary component when they keep
# the quorum, a non-Primary one when they lost it).
wait_views() {
    local n count deadline=$((SECONDS + sync_timeout)) settled connected
    while [ $SECONDS -lt $deadline ]; do
        connected=$(for n in $(running_nodes); do [ -e "$(node_dir "$n")/isolated" ] || echo "$n"; done)
        count=$(echo "$connected" | grep -c . || true)
        settled=yes
        for n in $connected; do
            [ "$(status_of "$n" wsrep_cluster_size)" = "$count" ] || settled=""
        done
        [ -n "$settled" ] && return 0
        sleep 0.5
    done
    echo "the nodes of $dir did not settle on a cluster of $count after ${sync_timeout}s" >&2
    return 1
}

# Cuts node N off the others' group traffic while it keeps running: it is left alone in a
# non-Primary component, and answers as a node without quorum does.
isolate_node() {
    local n=$1 deadline=$((SECONDS + sync_timeout))
    node_running "$n" || { echo "node $n is not running" >&2; return 1; }
    as_root "$n" -e "SET GLOBAL wsrep_provider_options='gmcast.isolate=1'"
    touch "$(node_dir "$n")/isolated"
    while [ $SECONDS -lt $deadline ]; do
        [ "$(status_of "$n" wsrep_cluster_status)" = non-Primary ] && break
        sleep 0.5
    done
    [ "$(status_of "$n" wsrep_cluster_status)" = non-Primary ] ||
        { echo "node $n still in a Primary component after ${sync_timeout}s" >&2; return 1; }
    # The others see a cluster of the rest.
    local count=$(($(running_nodes | wc -l) - 1)) other
    for other in $(running_nodes); do
        [ "$other" = "$n" ] && continue
        while [ $SECONDS -lt $deadline ]; do
            [ "$(status_of "$other" wsrep_cluster_size)" = "$count" ] && break
            sleep 0.5
        done
    done
}

wait_primary() {
    local n=$1 deadline=$((SECONDS + $2))
    while [ $SECONDS -lt $deadline ]; do
        [ "$(status_of "$n" wsrep_cluster_status)" = Primary ] && return 0
        sleep 0.5
    done
    return 1
}

restore_cluster() {
    local n primary="" alive
    alive=$(running_nodes)
    [ -n "$alive" ] || { echo "no node of $dir is running: use start" >&2; return 1; }
    for n in $alive; do
        [ -e "$(node_dir "$n")/isolated" ] || continue
        as_root "$n" -e "SET GLOBAL wsrep_provider_options='gmcast.isolate=0'" || true
        rm -f "$(node_dir "$n")/isolated"
    done
    for n in $alive; do
        [ "$(status_of "$n" wsrep_cluster_status)" = Primary ] && { primary=$n; break; }
    done
    if [ -z "$primary" ]; then
        # No running node has quorum (the others were killed): the first one running makes
        # up the cluster again. Nothing else can write meanwhile: the lost nodes are stopped.
        for n in $alive; do
            if as_root "$n" -e "SET GLOBAL wsrep_provider_options='pc.bootstrap=YES'"; then
                primary=$n
                break
            fi
        done
        [ -n "$primary" ] || { echo "could not make a node of $dir Primary" >&2; return 1; }
    fi
    # The other running nodes merge into the Primary component by themselves; one that does
    # not is restarted, to join it by state transfer.
    for n in $alive; do
        wait_primary "$n" 60 || stop_node "$n"
    done
    for n in "${nodes[@]}"; do
        node_running "$n" && continue
        rejoin_node "$n"
        wait_synced "$n" "$(running_nodes | wc -l)" || return 1
    done
    for n in "${nodes[@]}"; do wait_synced "$n" 3 || return 1; done
}

case "$cmd" in
start)
    incoming_address=${3:-named}
    case "$incoming_address" in
    named | auto) ;;
    *) echo "$usage" >&2; exit 2 ;;
    esac
    for tool in mariadb-install-db mariadbd mariadb mariabackup socat; do
        command -v "$tool" >/dev/null 2>&1 || [ -x "/usr/sbin/$tool" ] || {
            echo "$tool not found: run scripts/install_deps.sh (mariadb-server, mariadb-backup, socat)" >&2
            exit 1
        }
    done
    [ -f "$provider" ] || { echo "$provider not found: install the Debian package galera-4" >&2; exit 1; }
    started=""
    # Free ports may be taken between the choice and the start: try anew with new ones.
    for _ in 1 2 3; do
        if start_cluster; then started=yes; break; fi
        echo "retrying with other ports" >&2
    done
    [ -n "$started" ] || { for n in 3 2 1; do stop_node "$n"; done; echo "could not start the cluster in $dir" >&2; exit 1; }
    echo "Galera cluster of 3 on 127.0.0.1 (nodes in $dir/node1..3, incoming addresses $incoming_address)"
    ;;
stop)
    # The nodes leave one after the other, the last one running closing the cluster.
    for n in 3 2 1; do stop_node "$n"; done
    ;;
kill-node)
    check_node "${3:-}"
    kill_node "$3"
    wait_views
    ;;
isolate-node)
    check_node "${3:-}"
    isolate_node "$3"
    ;;
stop-node)
    check_node "${3:-}"
    stop_node "$3"
    wait_views
    ;;
start-node)
    check_node "${3:-}"
    node_running "$3" && { echo "node $3 is already running" >&2; exit 1; }
    [ -f "$(node_dir "$3")/my.cnf" ] || { echo "no cluster in $dir: use start" >&2; exit 1; }
    [ -n "$(running_nodes)" ] || { echo "no node of $dir is running to join: use start" >&2; exit 1; }
    rejoin_node "$3"
    wait_synced "$3" "$(running_nodes | wc -l)"
    ;;
restore)
    restore_cluster
    ;;
status)
    for n in "${nodes[@]}"; do
        if node_running "$n"; then
            echo "node$n running $(status_of "$n" wsrep_local_state_comment)" \
                "$(status_of "$n" wsrep_cluster_status) size=$(status_of "$n" wsrep_cluster_size)"
        else
            echo "node$n stopped"
        fi
    done
    ;;
*)
    echo "$usage" >&2
    exit 2
    ;;
esac
