#!/bin/bash
# Starts or stops the private PostgreSQL 15 server that the database tests of
# this build tree run against.
#
#   pg_test_server.sh start <dir> <settings-file>
#   pg_test_server.sh stop  <dir> <settings-file>
#
# start: initdb's a fresh cluster into <dir>/cluster (or, when the postgres
# user cannot reach <dir>, into a temporary directory recorded in <dir>),
# listens on 127.0.0.1 only at a free port, requires scram-sha-256 passwords,
# creates the test role and database with the schema "calib" owned by that
# role and a group role that may use both, and writes the connection settings to <settings-file> (mode 600).
# stop: stops the server, removes the cluster and the settings file.
# halt, resume: stops the server and starts it again with its cluster kept,
# for tests of a server that goes away; pid: prints the server's process id.
set -euo pipefail

PG_BIN=${QUARLEN_PG_BIN:-/usr/lib/postgresql/15/bin}
ADMIN_USER=quarlen_admin
TEST_USER=quarlen_test
TEST_DB=quarlen_test
# Scratch roles join this group instead of being granted privileges one by
# one: a GRANT rewrites the database's or schema's one catalogue row, and
# tests that run in parallel would update it at once ("tuple concurrently
# updated").
SCRATCH_GROUP=quarlen_scratch

die() { echo "pg_test_server: $*" >&2; exit 1; }

[[ $# -eq 3 ]] || die "usage: $0 start|stop|halt|resume|pid <dir> <settings-file>"
action=$1
dir=$2
settings=$3

# The server refuses to run as root, so a root caller runs it as "postgres".
as_server_user() {
  if [[ $(id -u) -eq 0 ]]; then
    runuser -u postgres -- "$@"
  else
    "$@"
  fi
}

# The directory that holds data, log and password file; <dir>/cluster unless
# a fallback directory was recorded.
cluster_dir() {
  if [[ -f $dir/cluster-location ]]; then
    cat "$dir/cluster-location"
  else
    echo "$dir/cluster"
  fi
}

stop_server() {
  local cdir
  cdir=$(cluster_dir)
  if [[ -f $cdir/data/postmaster.pid ]]; then
    as_server_user "$PG_BIN/pg_ctl" stop -D "$cdir/data" -m fast -w >/dev/null 2>&1 ||
      as_server_user "$PG_BIN/pg_ctl" stop -D "$cdir/data" -m immediate -w >/dev/null 2>&1 || true
  fi
  if [[ -f $cdir/server.log ]]; then
    cp "$cdir/server.log" "$dir/last-server.log" 2>/dev/null || true
  fi
  rm -rf "$cdir"
  rm -f "$dir/cluster-location" "$settings"
}

random_secret() {
  head -c 18 /dev/urandom | od -An -tx1 | tr -d ' \n'
}

# A port that nothing on loopback listens on; the server start below still
# retries with another one if it loses a race for it.
free_port() {
  local port tries=0
  while (( tries < 200 )); do
    port=$(( 20000 + RANDOM % 40000 ))
    if ! (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; then
      echo "$port"
      return 0
    fi
    tries=$((tries + 1))
  done
  die "no free port found on 127.0.0.1"
}

start_server() {
  [[ -x $PG_BIN/initdb ]] || die "PostgreSQL 15 not found in $PG_BIN"
  mkdir -p "$dir"
  stop_server

  local cdir=$dir/cluster
  if [[ $(id -u) -eq 0 ]] && ! runuser -u postgres -- test -x "$dir"; then
    # Some parent of the build tree is closed to the postgres user.
    cdir=$(mktemp -d "${TMPDIR:-/tmp}/quarlen-pg.XXXXXX")
    echo "$cdir" > "$dir/cluster-location"
  fi
  mkdir -p "$cdir"
  chmod 700 "$cdir"
  [[ $(id -u) -eq 0 ]] && chown postgres: "$cdir"

  local admin_password test_password
  admin_password=$(random_secret)
  test_password=$(random_secret)
  (umask 077; printf '%s\n' "$admin_password" > "$cdir/admin-password")
  [[ $(id -u) -eq 0 ]] && chown postgres: "$cdir/admin-password"

  as_server_user "$PG_BIN/initdb" -D "$cdir/data" -U "$ADMIN_USER" \
    --pwfile="$cdir/admin-password" --auth=scram-sha-256 \
    --encoding=UTF8 --locale=C >"$cdir/initdb.log" 2>&1 ||
    { cat "$cdir/initdb.log" >&2; die "initdb failed"; }
  rm -f "$cdir/admin-password"

  # Loopback TCP only, no Unix socket, passwords required for everyone.
  cat > "$cdir/pg_hba.conf" <<HBA
host all all 127.0.0.1/32 scram-sha-256
HBA
  [[ $(id -u) -eq 0 ]] && chown postgres: "$cdir/pg_hba.conf"
  as_server_user cp "$cdir/pg_hba.conf" "$cdir/data/pg_hba.conf"

  local port attempt=0 started=no
  while (( attempt < 5 )); do
    port=$(free_port)
    cat > "$cdir/server.conf" <<CONF
listen_addresses = '127.0.0.1'
port = $port
unix_socket_directories = ''
password_encryption = 'scram-sha-256'
max_connections = 100
fsync = off
synchronous_commit = off
full_page_writes = off
log_min_messages = warning
CONF
    as_server_user sh -c "cat '$cdir/server.conf' >> '$cdir/data/postgresql.auto.conf'"
    if as_server_user "$PG_BIN/pg_ctl" start -D "$cdir/data" -l "$cdir/server.log" -w -t 60 >/dev/null 2>&1; then
      started=yes
      break
    fi
    # Most likely the port was taken meanwhile: forget it and try another.
    as_server_user sh -c "sed -i '/^port = /d' '$cdir/data/postgresql.auto.conf'"
    attempt=$((attempt + 1))
  done
  if [[ $started != yes ]]; then
    cat "$cdir/server.log" >&2 2>/dev/null || true
    die "the server did not start"
  fi

  local passfile=$cdir/pgpass
  (umask 077; printf '127.0.0.1:%s:*:%s:%s\n' "$port" "$ADMIN_USER" "$admin_password" > "$passfile")
  PGPASSFILE=$passfile "$PG_BIN/psql" -X -q -v ON_ERROR_STOP=1 \
    -h 127.0.0.1 -p "$port" -U "$ADMIN_USER" -d postgres >"$cdir/setup.log" 2>&1 <<SQL ||
CREATE ROLE $TEST_USER LOGIN CREATEDB PASSWORD '$test_password';
CREATE ROLE $SCRATCH_GROUP NOLOGIN;
CREATE DATABASE $TEST_DB OWNER $TEST_USER;
GRANT CONNECT ON DATABASE $TEST_DB TO $SCRATCH_GROUP;
\connect $TEST_DB
CREATE SCHEMA calib AUTHORIZATION $TEST_USER;
GRANT USAGE ON SCHEMA calib TO $SCRATCH_GROUP;
SQL
    { cat "$cdir/setup.log" >&2; stop_server; die "creating the test role and database failed"; }
  rm -f "$passfile"

  local tmp=$settings.tmp
  (umask 077; cat > "$tmp" <<SETTINGS
host=127.0.0.1
port=$port
database=$TEST_DB
user=$TEST_USER
password=$test_password
admin_user=$ADMIN_USER
admin_password=$admin_password
admin_database=postgres
scratch_group=$SCRATCH_GROUP
SETTINGS
  )
  mv "$tmp" "$settings"
  echo "pg_test_server: PostgreSQL 15 on 127.0.0.1:$port, settings in $settings"
}

case $action in
  start) start_server ;;
  stop) stop_server; echo "pg_test_server: stopped" ;;
  halt) as_server_user "$PG_BIN/pg_ctl" stop -D "$(cluster_dir)/data" -m fast -w >/dev/null ;;
  resume)
    as_server_user "$PG_BIN/pg_ctl" start -D "$(cluster_dir)/data" -l "$(cluster_dir)/server.log" \
      -w -t 60 >/dev/null ;;
  pid) head -n 1 "$(cluster_dir)/data/postmaster.pid" ;;
  *) die "unknown action '$action' (start or stop)" ;;
esac
