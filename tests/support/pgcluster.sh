#!/bin/sh
# A throwaway PostgreSQL 15 cluster for the tests: a data folder owned by the postgres user,
# a server that listens on a Unix socket in that folder only (no TCP), a superuser "postgres"
# reached without password over that socket, and a role "kelvora" with database "kelvora"
# that needs its password (scram-sha-256). The password is made at setup and kept in
# DIR/password (mode 0600), never printed.
#
# usage: pgcluster.sh setup DIR PORT     make the cluster and start it
#        pgcluster.sh start DIR PORT     start a stopped cluster
#        pgcluster.sh stop DIR PORT      stop at once (immediate mode), keep the folder
#        pgcluster.sh cleanup DIR PORT   stop and remove the folder
# Must run as root: initdb refuses root, so the server runs as postgres through runuser.
set -eu

action=$1
dir=$2
port=$3
bin=/usr/lib/postgresql/15/bin
data=$dir/data

as_postgres() {
    runuser -u postgres -- "$@"
}

start() {
    stop
    as_postgres "$bin/pg_ctl" -D "$data" -l "$dir/server.log" -w -t 30 \
        -o "-k $dir -p $port -c listen_addresses=" start >/dev/null
}

stop() {
    if [ -f "$data/postmaster.pid" ]; then
        as_postgres "$bin/pg_ctl" -D "$data" -m immediate -w -t 30 stop >/dev/null 2>&1 || true
    fi
}

case $action in
setup)
    if [ "$(id -u)" -ne 0 ]; then
        echo "pgcluster.sh: must run as root to start the server as postgres" >&2
        exit 1
    fi
    stop
    rm -rf "$dir"
    mkdir -p "$dir"
    chown postgres:postgres "$dir"
    chmod 0700 "$dir"
    password=$(head -c 18 /dev/urandom | base64 | tr -d '/+=')
    umask 077
    printf '%s' "$password" >"$dir/password"
    as_postgres "$bin/initdb" -D "$data" -U postgres -A trust --no-sync >"$dir/initdb.log"
    {
        echo "local all kelvora scram-sha-256"
        echo "local all postgres trust"
    } >"$dir/pg_hba.conf"
    chown postgres:postgres "$dir/pg_hba.conf"
    as_postgres cp "$dir/pg_hba.conf" "$data/pg_hba.conf"
    cat >>"$data/postgresql.conf" <<CONF
password_encryption = scram-sha-256
fsync = off
full_page_writes = off
shared_buffers = 32MB
max_connections = 40
CONF
    start
    as_postgres "$bin/psql" -q -X -h "$dir" -p "$port" -U postgres -d postgres \
        -v ON_ERROR_STOP=1 -v "pw=$password" >/dev/null <<'SQL'
CREATE ROLE kelvora LOGIN PASSWORD :'pw';
CREATE DATABASE kelvora OWNER kelvora;
SQL
    ;;
start) start ;;
stop) stop ;;
cleanup)
    stop
    rm -rf "$dir"
    ;;
*)
    echo "usage: pgcluster.sh setup|start|stop|cleanup DIR PORT" >&2
    exit 2
    ;;
esac
