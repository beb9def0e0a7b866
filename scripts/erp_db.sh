#!/usr/bin/env bash
# Starts or stops a throwaway MariaDB server for the tests and the demo.
#
#   scripts/erp_db.sh start DIR [SQL_FILE ...]   initialise DIR, start the server on 127.0.0.1
#                                                 on a free port, create the database "erp"
#                                                 with the ERP schema, then load each SQL_FILE
#   scripts/erp_db.sh stop DIR                    stop the server started in DIR
#   scripts/erp_db.sh restart DIR                 kill -9 the server started in DIR, as a crash
#                                                 does, and start it again on the same port and
#                                                 data; returns once it answers
#
# QUARVEL_DB_SERVER_ARGS, when set, holds further server options for "start", split at
# blanks (e.g. QUARVEL_DB_SERVER_ARGS=--sql-mode=ANSI_QUOTES,ONLY_FULL_GROUP_BY), for a
# server configured as some are in the field.
#
# QUARVEL_DB_TLS=1 starts a server as hosted databases are set up: TLS with a certificate
# for 127.0.0.1 and localhost, signed by a CA made here with OpenSSL, and
# require_secure_transport=ON, so that a login over TCP without TLS is refused. A second CA,
# unrelated to the server's, stands for a server that is not the one expected. Without it
# the server has no TLS at all (--skip-ssl), whatever a newer MariaDB would set up by
# itself, so that a client asking for TLS can be shown to be refused.
#
# After "start", DIR/connection.env holds the connection as shell assignments
# (QUARVEL_DB_HOST, _PORT, _NAME, _USER, _PASSWORD, _SOCKET), a second user who logs in
# with MariaDB's ed25519 method (QUARVEL_DB_ED25519_USER, _ED25519_PASSWORD) and, with
# QUARVEL_DB_TLS=1, the CA files (QUARVEL_DB_SSL_CA: the server's; QUARVEL_DB_OTHER_CA: the
# unrelated one). The socket needs no TLS. The user may create further databases, which the
# tests do to keep each case apart, and grant to users of its own, which the set-up check's
# tests do to make a user that lacks a privilege.
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
cmd=${1:-}
dir=${2:-}
usage="usage: $0 start|stop|restart DIR [SQL_FILE ...]"
[ -n "$cmd" ] && [ -n "$dir" ] || { echo "$usage" >&2; exit 2; }
mkdir -p "$dir"
dir=$(cd "$dir" && pwd)
shift 2

server_pid() { [ -f "$dir/mariadbd.pid" ] && cat "$dir/mariadbd.pid"; }

stop_server() {
    local pid
    pid=$(server_pid) || return 0
    kill "$pid" 2>/dev/null || true
    # The server has stopped when its pid file is gone.
    for _ in $(seq 1 300); do
        [ -f "$dir/mariadbd.pid" ] || return 0
        kill -0 "$pid" 2>/dev/null || { rm -f "$dir/mariadbd.pid"; return 0; }
        sleep 0.1
    done
    kill -9 "$pid" 2>/dev/null || true
    rm -f "$dir/mariadbd.pid"
}

port_free() { ! (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null; }

# Waits until the server on DIR's socket answers, while process $1 lives; false otherwise.
wait_answering() {
    for _ in $(seq 1 300); do
        mariadb --no-defaults -uroot --socket="$dir/mariadbd.sock" -e 'select 1' >/dev/null 2>&1 && return 0
        kill -0 "$1" 2>/dev/null || return 1
        sleep 0.1
    done
    return 1
}

# A crash and a start a moment later: the server's clients lose their connections, and the
# server comes back with nothing of their sessions (their locks) but its data.
restart_server() {
    local pid
    [ -f "$dir/server.cmd" ] || { echo "no server started in $dir" >&2; return 1; }
    if pid=$(server_pid); then
        kill -9 "$pid" 2>/dev/null || true
        for _ in $(seq 1 100); do
            kill -0 "$pid" 2>/dev/null || break
            sleep 0.1
        done
    fi
    rm -f "$dir/mariadbd.pid"
    local -a command
    mapfile -d '' -t command <"$dir/server.cmd"
    "${command[@]}" >/dev/null 2>&1 &
    wait_answering $! || { echo "could not restart mariadbd; see $dir/mariadbd.err" >&2; return 1; }
}

case "$cmd" in
stop)
    stop_server
    exit 0
    ;;
restart)
    restart_server
    exit
    ;;
start)
    ;;
*)
    echo "$usage" >&2
    exit 2
    ;;
esac

for tool in mariadb-install-db mariadbd mariadb; do
    command -v "$tool" >/dev/null 2>&1 || [ -x "/usr/sbin/$tool" ] || {
        echo "$tool not found: install the Debian package mariadb-server" >&2; exit 1; }
done
mariadbd_bin=$(command -v mariadbd 2>/dev/null || echo /usr/sbin/mariadbd)

stop_server
rm -rf "$dir/data" "$dir/connection.env"
mkdir -p "$dir/data" "$dir/tmp"
# Each instance works in a temporary folder of its own: two installs sharing the system's
# one collide on their temporary tables ("Could not remove temporary table").
mariadb-install-db --no-defaults --user="$(id -un)" --datadir="$dir/data" --tmpdir="$dir/tmp" \
    --auth-root-authentication-method=socket --skip-test-db >"$dir/install.log" 2>&1 ||
    { cat "$dir/install.log" >&2; exit 1; }

read -r -a server_args <<<"${QUARVEL_DB_SERVER_ARGS:-}"
tls_env=""
bind=127.0.0.1
if [ "${QUARVEL_DB_TLS:-0}" = 1 ]; then
    command -v openssl >/dev/null 2>&1 || { echo "openssl not found: install the Debian package openssl" >&2; exit 1; }
    tls="$dir/tls"
    rm -rf "$tls"
    mkdir -p "$tls"
    # Short-lived keys made for this server only; nothing outside DIR trusts them.
    make_ca() {
        openssl req -x509 -newkey rsa:2048 -nodes -days 3 -subj "/CN=$2" -keyout "$tls/$1.key" -out "$tls/$1.pem" \
            >>"$tls/openssl.log" 2>&1
    }
    make_ca ca "Quarvel test CA" && make_ca other-ca "Quarvel unrelated CA" &&
        openssl req -newkey rsa:2048 -nodes -subj "/CN=127.0.0.1" -keyout "$tls/server.key" -out "$tls/server.csr" \
            >>"$tls/openssl.log" 2>&1 &&
        printf 'basicConstraints=CA:FALSE\nsubjectAltName=IP:127.0.0.1,DNS:localhost\n' >"$tls/server.ext" &&
        openssl x509 -req -in "$tls/server.csr" -CA "$tls/ca.pem" -CAkey "$tls/ca.key" -CAcreateserial -days 3 \
            -extfile "$tls/server.ext" -out "$tls/server.pem" >>"$tls/openssl.log" 2>&1 ||
        { cat "$tls/openssl.log" >&2; exit 1; }
    # Also reached at 127.0.0.2, an address its certificate does not carry: a server that
    # shows a certificate for another name, signed by the same CA.
    server_args+=(--ssl-ca="$tls/ca.pem" --ssl-cert="$tls/server.pem" --ssl-key="$tls/server.key"
                  --require-secure-transport=ON)
    bind=127.0.0.1,127.0.0.2
    tls_env="QUARVEL_DB_SSL_CA=$tls/ca.pem
QUARVEL_DB_OTHER_CA=$tls/other-ca.pem
QUARVEL_DB_WRONG_NAME_HOST=127.0.0.2
"
else
    server_args+=(--skip-ssl)
fi
socket="$dir/mariadbd.sock"
started=""
for _ in $(seq 1 20); do
    port=$(( 20000 + (RANDOM * 32768 + RANDOM) % 40000 ))
    port_free "$port" || continue
    command=("$mariadbd_bin" --no-defaults --user="$(id -un)" --datadir="$dir/data" --tmpdir="$dir/tmp"
        --socket="$socket" --pid-file="$dir/mariadbd.pid" --port="$port" --bind-address="$bind"
        --skip-name-resolve --log-error="$dir/mariadbd.err" --innodb-buffer-pool-size=256M
        --innodb-flush-log-at-trx-commit=2 --max-connections=200 ${server_args[@]+"${server_args[@]}"})
    "${command[@]}" >/dev/null 2>&1 &
    if wait_answering $!; then
        started=yes
        # For "restart": the same server, word for word, each word ended by a NUL.
        printf '%s\0' "${command[@]}" >"$dir/server.cmd"
        break
    fi
    stop_server
done
[ -n "$started" ] || { echo "could not start mariadbd; see $dir/mariadbd.err" >&2; exit 1; }

user=quarvel
password=$(head -c 12 /dev/urandom | od -An -tx1 | tr -d ' \n')
ed_user=quarvel_ed25519
ed_password=$(head -c 12 /dev/urandom | od -An -tx1 | tr -d ' \n')
# The ed25519 login method is a plugin that Debian ships with the server, not loaded by default.
mariadb --no-defaults -uroot --socket="$socket" <<SQL
CREATE DATABASE erp;
CREATE USER '$user'@'127.0.0.1' IDENTIFIED BY '$password';
GRANT ALL PRIVILEGES ON *.* TO '$user'@'127.0.0.1' WITH GRANT OPTION;
INSTALL SONAME 'auth_ed25519';
CREATE USER '$ed_user'@'127.0.0.1' IDENTIFIED VIA ed25519 USING PASSWORD('$ed_password');
GRANT ALL PRIVILEGES ON *.* TO '$ed_user'@'127.0.0.1';
SQL
mariadb --no-defaults -uroot --socket="$socket" erp <"$here/erp_schema.sql"
for f in "$@"; do
    mariadb --no-defaults -uroot --socket="$socket" erp <"$f"
done

umask 077
cat >"$dir/connection.env" <<ENV
QUARVEL_DB_HOST=127.0.0.1
QUARVEL_DB_PORT=$port
QUARVEL_DB_NAME=erp
QUARVEL_DB_USER=$user
QUARVEL_DB_PASSWORD=$password
QUARVEL_DB_SOCKET=$socket
QUARVEL_DB_ED25519_USER=$ed_user
QUARVEL_DB_ED25519_PASSWORD=$ed_password
ENV
printf '%s' "$tls_env" >>"$dir/connection.env"
echo "MariaDB on 127.0.0.1:$port (data in $dir)"
