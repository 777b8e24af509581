#!/usr/bin/env bash
# Installs what is missing, builds, starts a private PostgreSQL server and runs
# the whole test suite through CTest. The server is stopped whatever the outcome.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

norvela_install_packages
norvela_build "$NORVELA_BUILD"
# The core arithmetic once more under the undefined-behaviour sanitizer:
# overflow in money arithmetic must show up as a failure, not as a wrong sum.
norvela_build "$NORVELA_BUILD-ubsan" -DNORVELA_CORE_ONLY=ON -DNORVELA_SANITIZE=undefined

PG_BIN=$(ls -d /usr/lib/postgresql/*/bin | sort -V | tail -n 1)
PG_DIR=$(mktemp -d /tmp/norvela-pg.XXXXXX)
RUNTIME_DIR=$(mktemp -d /tmp/norvela-runtime.XXXXXX)
chmod 0700 "$RUNTIME_DIR"

as_postgres() {
    if [ "$(id -u)" -eq 0 ]; then
        runuser -u postgres -- "$@"
    else
        "$@"
    fi
}

stop_server() {
    as_postgres "$PG_BIN/pg_ctl" -D "$PG_DIR/data" -m immediate -w stop >/dev/null 2>&1 || true
    rm -rf "$PG_DIR" "$RUNTIME_DIR"
}
trap stop_server EXIT

free_port() {
    local port
    for port in $(seq 55432 55532); do
        if ! (exec 3<>/dev/tcp/127.0.0.1/$port) 2>/dev/null; then
            echo "$port"
            return
        fi
    done
    echo 55432
}

PG_PORT=$(free_port)
[ "$(id -u)" -eq 0 ] && chown postgres:postgres "$PG_DIR"
as_postgres env LC_ALL=C.UTF-8 "$PG_BIN/initdb" -D "$PG_DIR/data" -U postgres -E UTF8 \
    --locale=C.UTF-8 --auth-local=trust --auth-host=scram-sha-256 --no-sync >/dev/null
as_postgres "$PG_BIN/pg_ctl" -D "$PG_DIR/data" -l "$PG_DIR/server.log" -w -t 60 \
    -o "-p $PG_PORT -k $PG_DIR -c listen_addresses=127.0.0.1 -c fsync=off -c max_connections=200" start >/dev/null
as_postgres psql -X -q -v ON_ERROR_STOP=1 -h "$PG_DIR" -p "$PG_PORT" -U postgres \
    -c "CREATE ROLE norvela LOGIN CREATEDB PASSWORD 'test-only'"

export NORVELA_TEST_PGHOST=127.0.0.1 NORVELA_TEST_PGPORT=$PG_PORT
export NORVELA_TEST_PGUSER=norvela NORVELA_TEST_PGPASSWORD=test-only
export XDG_RUNTIME_DIR=$RUNTIME_DIR
# The server and the tools are there: a test that misses them fails, never skips.
export NORVELA_TEST_REQUIRE_SERVICES=1

status=0
# Every parser of outside input once more under libFuzzer with the address and
# undefined-behaviour sanitizers: its seed corpus and a fixed, repeatable run.
"$NORVELA_ROOT/tools/fuzz.sh" || status=1
(cd "$NORVELA_BUILD-ubsan" && ctest --output-on-failure --parallel "$(nproc)") || status=1
(cd "$NORVELA_BUILD" && ctest --output-on-failure --parallel "$(nproc)" "$@") || status=1
exit $status
