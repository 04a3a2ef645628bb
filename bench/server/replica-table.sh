#!/usr/bin/env bash
# Requests per second and p50/p99 latency of the two hottest reads (the words of a group, the
# library's decks) at 1, 4, 16 and 64 kept-alive connections, with wrk over HTTPS on loopback,
# for three set-ups: one server on its SQLite file, one server on PostgreSQL, and two servers on
# one PostgreSQL behind HAProxy (TLS ends at HAProxy, which speaks TLS to the servers again).
#   bench/server/replica-table.sh [path/to/kanafall-server] [seconds per cell, default 10]
# Needs wrk, HAProxy and PostgreSQL's server programs (scripts/setup.sh installs them).
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/../.." && pwd)"
SERVER="${1:-$ROOT/build/server/kanafall-server}"
SECONDS_PER_CELL="${2:-10}"
for tool in wrk haproxy; do
    command -v "$tool" >/dev/null || { echo "$tool is missing (scripts/setup.sh installs it)" >&2; exit 1; }
done

WORK="$(mktemp -d)"
PIDS=()
cleanup() {
    for pid in "${PIDS[@]}"; do kill "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true; done
    bash "$ROOT/tests/server/postgres-cluster.sh" stop "$WORK/postgres.state"
    rm -rf "$WORK"
}
trap cleanup EXIT
bash "$ROOT/tests/server/postgres-cluster.sh" start "$WORK/postgres.state"
ADMIN="$(sed -n 1p "$WORK/postgres.state")"
TOKEN_APP="0123abcd-4567-89ef-0123-456789abcdef"

free_port() { python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'; }

# start_server DIR PORT [flags…]: the server in the background, its pid in PIDS.
start_server() {
    local dir="$1" port="$2"; shift 2
    mkdir -p "$dir"
    "$SERVER" serve --data-dir "$dir" --port "$port" --api-token "$TOKEN_APP" "$@" >"$dir/stdout" 2>"$dir/server.log" &
    PIDS+=($!)
    for _ in $(seq 100); do grep -q listening "$dir/stdout" 2>/dev/null && return 0; sleep 0.1; done
    echo "the server did not start" >&2; cat "$dir/server.log" >&2; exit 1
}

json() { python3 -c "import json,sys; d=json.load(sys.stdin); print($1)"; }

# table NAME BASE CA: logs a new player in through BASE and prints the rows.
table() {
    local name="$1" base="$2" ca="$3" token deck subdeck group
    token="$(curl -s --cacert "$ca" -d "email=bench.$RANDOM%40school.example&password=long%20enough" "$base/game/new_account" | json 'd["auth_token"]')"
    get() { curl -s --cacert "$ca" -H "Authorization: $token" "$base$1"; }
    deck="$(get /game/userdecks.json?page=1 | json 'd["data"][0]["id"]')"
    subdeck="$(get "/game/userdecks/$deck.json?page=1" | json 'd["data"][0]["id"]')"
    group="$(get "/game/subdecks/$subdeck/groups.json" | json 'd["data"][0]["id"]')"
    for endpoint in "words of a group|/game/groups/$group/words.json" "library decks|/game/userdecks.json?page=1"; do
        for c in 1 4 16 64; do
            local threads=$(( c < 8 ? c : 8 )) report
            report="$(wrk -t "$threads" -c "$c" -d "${SECONDS_PER_CELL}s" --latency -H "Authorization: $token" "$base${endpoint#*|}")"
            awk -v name="$name" -v endpoint="${endpoint%%|*}" -v c="$c" '
                /^Requests\/sec/ {rps = $2} $1 == "50%" {p50 = $2} $1 == "99%" {p99 = $2}
                END {printf "| %s | %s | %s | %.0f | %s | %s |\n", name, endpoint, c, rps, p50, p99}' <<<"$report"
        done
    done
}

echo "kanafall-server on $(nproc) cores, wrk keep-alive, ${SECONDS_PER_CELL} s a cell"
echo
echo "| set-up | endpoint | connections | req/s | p50 | p99 |"
echo "|---|---|---|---|---|---|"

port="$(free_port)"
start_server "$WORK/sqlite" "$port"
table "one server, SQLite" "https://127.0.0.1:$port" "$WORK/sqlite/tls/ca.pem"

psql -q "$ADMIN" -c "CREATE DATABASE bench"
URL="${ADMIN%/*}/bench"
port="$(free_port)"
start_server "$WORK/one" "$port" --database "$URL"
table "one server, PostgreSQL" "https://127.0.0.1:$port" "$WORK/one/tls/ca.pem"

# Two replicas with the first one's TLS files, as the deployment recipe copies them.
mkdir -p "$WORK/a" "$WORK/b"
cp -a "$WORK/one/tls" "$WORK/a/"
cp -a "$WORK/one/tls" "$WORK/b/"
port_a="$(free_port)"
port_b="$(free_port)"
start_server "$WORK/a" "$port_a" --database "$URL" --trusted-proxy 127.0.0.1
start_server "$WORK/b" "$port_b" --database "$URL" --trusted-proxy 127.0.0.1
cat "$WORK/one/tls/server.pem" "$WORK/one/tls/server.key" >"$WORK/site.pem"
lb_port="$(free_port)"
CA="$WORK/one/tls/ca.pem"
cat >"$WORK/haproxy.cfg" <<CFG
global
  maxconn 4096
defaults
  mode http
  timeout connect 2s
  timeout client 30s
  timeout server 30s
  option forwardfor
frontend game
  bind 127.0.0.1:$lb_port ssl crt $WORK/site.pem
  default_backend replicas
backend replicas
  balance roundrobin
  option httpchk GET /healthz
  http-check expect status 200
  server a 127.0.0.1:$port_a ssl verify required ca-file $CA check
  server b 127.0.0.1:$port_b ssl verify required ca-file $CA check
CFG
haproxy -f "$WORK/haproxy.cfg" -db >"$WORK/haproxy.log" 2>&1 &
PIDS+=($!)
for _ in $(seq 100); do curl -sf --cacert "$CA" "https://127.0.0.1:$lb_port/healthz" >/dev/null && break; sleep 0.1; done
sleep 1
table "two servers, PostgreSQL, HAProxy" "https://127.0.0.1:$lb_port" "$CA"
