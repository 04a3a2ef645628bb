#!/usr/bin/env bash
# Requests per second and p50/p99 latency of the hottest reads (the words of a group, the library's
# decks, the catalogue's decks) at 1, 4, 16 and 64 kept-alive connections, with wrk over HTTPS on
# loopback, for three set-ups side by side in one run: one server on its SQLite file, one replica
# on PostgreSQL, and three replicas on one PostgreSQL behind HAProxy (TLS ends at HAProxy, which
# speaks TLS to the replicas again). Each row also says how many cores each kind of process kept
# busy during the cell (from /proc), so a set-up limited by this machine shows which process it
# waits on.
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

TICKS_PER_SECOND="$(getconf CLK_TCK)"
# ticks PID…: CPU time (user + system) the processes have used so far, in clock ticks.
ticks() {
    local total=0 pid used
    for pid in "$@"; do
        # A backend may end between the listing and the reading.
        used="$(awk '{print $14 + $15}' "/proc/$pid/stat" 2>/dev/null || true)"
        total=$(( total + ${used:-0} ))
    done
    echo "$total"
}
# The cluster's postmaster and every backend it has forked.
postgres_pids() {
    local main
    main="$(head -1 "$(sed -n 2p "$WORK/postgres.state")/data/postmaster.pid")"
    echo "$main" $(pgrep -P "$main")
}
SERVER_PIDS=()
HAPROXY_PID=""

# table NAME BASE CA: logs a new player in through BASE and prints the rows.
table() {
    local name="$1" base="$2" ca="$3" token deck subdeck group
    token="$(curl -s --cacert "$ca" -d "email=bench.$RANDOM%40school.example&password=long%20enough" "$base/game/new_account" | json 'd["auth_token"]')"
    get() { curl -s --cacert "$ca" -H "Authorization: $token" "$base$1"; }
    deck="$(get /game/userdecks.json?page=1 | json 'd["data"][0]["id"]')"
    subdeck="$(get "/game/userdecks/$deck.json?page=1" | json 'd["data"][0]["id"]')"
    group="$(get "/game/subdecks/$subdeck/groups.json" | json 'd["data"][0]["id"]')"
    for endpoint in "words of a group|/game/groups/$group/words.json" "library decks|/game/userdecks.json?page=1" \
        "catalogue decks|/game/decks.json?categories=&page=1"; do
        for c in 1 4 16 64; do
            local threads=$(( c < 8 ? c : 8 )) report pg before_s before_p before_h before_w wrk_pid cores
            pg="$(postgres_pids)"
            before_s="$(ticks "${SERVER_PIDS[@]}")"; before_p="$(ticks $pg)"; before_h="$(ticks $HAPROXY_PID)"
            wrk -t "$threads" -c "$c" -d "${SECONDS_PER_CELL}s" --latency -H "Authorization: $token" \
                "$base${endpoint#*|}" >"$WORK/wrk.out" &
            wrk_pid=$!
            # wrk's own time is read just before it ends.
            sleep "$SECONDS_PER_CELL"
            before_w="$(ticks "$wrk_pid")"
            wait "$wrk_pid"
            report="$(cat "$WORK/wrk.out")"
            # Backends started during the cell count from their start.
            pg="$(postgres_pids)"
            cores="$(awk -v t="$TICKS_PER_SECOND" -v s="$SECONDS_PER_CELL" \
                -v a="$(( $(ticks "${SERVER_PIDS[@]}") - before_s ))" -v b="$(( $(ticks $pg) - before_p ))" \
                -v h="$(( $(ticks $HAPROXY_PID) - before_h ))" -v w="$before_w" \
                'BEGIN {printf "%.1f / %.1f / %.1f / %.1f", a/t/s, b/t/s, h/t/s, w/t/s}')"
            awk -v name="$name" -v endpoint="${endpoint%%|*}" -v c="$c" -v cores="$cores" '
                /^Requests\/sec/ {rps = $2} $1 == "50%" {p50 = $2} $1 == "99%" {p99 = $2}
                END {printf "| %s | %s | %s | %.0f | %s | %s | %s |\n", name, endpoint, c, rps, p50, p99, cores}' <<<"$report"
        done
    done
}

echo "kanafall-server on $(nproc) cores (load average $(cut -d' ' -f1-3 /proc/loadavg) at the start), wrk keep-alive, ${SECONDS_PER_CELL} s a cell"
echo
echo "| set-up | endpoint | connections | req/s | p50 | p99 | cores busy: servers / postgres / haproxy / wrk |"
echo "|---|---|---|---|---|---|---|"

port="$(free_port)"
start_server "$WORK/sqlite" "$port"
SERVER_PIDS=("${PIDS[-1]}")
table "SQLite, one server" "https://127.0.0.1:$port" "$WORK/sqlite/tls/ca.pem"
kill "${PIDS[-1]}"; wait "${PIDS[-1]}" 2>/dev/null || true

psql -q "$ADMIN" -c "CREATE DATABASE bench"
URL="${ADMIN%/*}/bench"
port="$(free_port)"
start_server "$WORK/one" "$port" --database "$URL"
SERVER_PIDS=("${PIDS[-1]}")
table "PostgreSQL, one replica" "https://127.0.0.1:$port" "$WORK/one/tls/ca.pem"
kill "${PIDS[-1]}"; wait "${PIDS[-1]}" 2>/dev/null || true

# Three replicas with the first one's TLS files, as the deployment recipe copies them.
CA="$WORK/one/tls/ca.pem"
SERVER_PIDS=()
servers=""
for name in a b c; do
    mkdir -p "$WORK/$name"
    cp -a "$WORK/one/tls" "$WORK/$name/"
    port="$(free_port)"
    start_server "$WORK/$name" "$port" --database "$URL" --trusted-proxy 127.0.0.1
    SERVER_PIDS+=("${PIDS[-1]}")
    servers+="  server $name 127.0.0.1:$port ssl verify required ca-file $CA check"$'\n'
done
cat "$WORK/one/tls/server.pem" "$WORK/one/tls/server.key" >"$WORK/site.pem"
lb_port="$(free_port)"
cat >"$WORK/haproxy.cfg" <<CFG
global
  maxconn 4096
  nbthread 4
defaults
  mode http
  timeout connect 2s
  timeout client 30s
  timeout server 30s
  option forwardfor
  option http-keep-alive
frontend game
  bind 127.0.0.1:$lb_port ssl crt $WORK/site.pem
  default_backend replicas
backend replicas
  balance roundrobin
  option httpchk GET /healthz
  http-check expect status 200
  http-reuse always
$servers
CFG
haproxy -f "$WORK/haproxy.cfg" -db >"$WORK/haproxy.log" 2>&1 &
PIDS+=($!)
HAPROXY_PID="${PIDS[-1]}"
for _ in $(seq 100); do curl -sf --cacert "$CA" "https://127.0.0.1:$lb_port/healthz" >/dev/null && break; sleep 0.1; done
sleep 1
table "PostgreSQL, three replicas, HAProxy" "https://127.0.0.1:$lb_port" "$CA"
