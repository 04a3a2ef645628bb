#!/usr/bin/env bash
# Requests per second, p99 latency and server CPU per request of the two hottest reads (the words
# of a group, the library's decks) at 1, 4, 16 and 64 kept-alive connections, with wrk over HTTPS
# on loopback; then the words again while 64 connections loop on logins.
#   bench/server/wrk-table.sh [path/to/kanafall-server] [seconds per cell, default 10]
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/../.." && pwd)"
SERVER="${1:-$ROOT/build/server/kanafall-server}"
SECONDS_PER_CELL="${2:-10}"
command -v wrk >/dev/null || { echo "wrk is missing (scripts/setup.sh installs it)" >&2; exit 1; }

DIR="$(mktemp -d)"
OUT="$DIR/stdout"
TOKEN_APP="0123abcd-4567-89ef-0123-456789abcdef"
"$SERVER" serve --data-dir "$DIR" --port 0 --api-token "$TOKEN_APP" >"$OUT" 2>"$DIR/server.log" &
PID=$!
trap 'kill $PID 2>/dev/null; wait $PID 2>/dev/null; rm -rf "$DIR"' EXIT
for _ in $(seq 100); do grep -q listening "$OUT" 2>/dev/null && break; sleep 0.1; done
BASE="$(sed -n 's/^listening on //p' "$OUT")"
[ -n "$BASE" ] || { echo "the server did not start" >&2; cat "$DIR/server.log" >&2; exit 1; }
CA="$DIR/tls/ca.pem"

json() { python3 -c "import json,sys; d=json.load(sys.stdin); print($1)"; }
TOKEN="$(curl -s --cacert "$CA" -d 'email=bench%40school.example&password=long%20enough' "$BASE/game/new_account" | json 'd["auth_token"]')"
get() { curl -s --cacert "$CA" -H "Authorization: $TOKEN" "$BASE$1"; }
DECK="$(get /game/userdecks.json?page=1 | json 'd["data"][0]["id"]')"
SUBDECK="$(get "/game/userdecks/$DECK.json?page=1" | json 'd["data"][0]["id"]')"
GROUP="$(get "/game/subdecks/$SUBDECK/groups.json" | json 'd["data"][0]["id"]')"

cpu_ticks() { awk '{print $14 + $15}' "/proc/$PID/stat"; }
TICKS="$(getconf CLK_TCK)"

# One cell: prints "req/s p99 cpu-ms-per-request".
cell() {
    local path="$1" connections="$2" threads
    threads=$(( connections < 8 ? connections : 8 ))
    local before after report
    before="$(cpu_ticks)"
    report="$(wrk -t "$threads" -c "$connections" -d "${SECONDS_PER_CELL}s" --latency \
        -H "Authorization: $TOKEN" "$BASE$path")"
    after="$(cpu_ticks)"
    local rps p99 requests
    rps="$(awk '/^Requests\/sec/ {printf "%.0f", $2}' <<<"$report")"
    requests="$(awk '/requests in/ {print $1}' <<<"$report")"
    p99="$(awk '$1 == "99%" {print $2}' <<<"$report")"
    python3 - "$rps" "$p99" "$before" "$after" "$TICKS" "$requests" <<'PY'
import sys
rps, p99, before, after, ticks, requests = sys.argv[1:]
cpu_ms = (int(after) - int(before)) / int(ticks) * 1000 / max(1, int(requests))
print(f"{int(rps):,} {p99} {cpu_ms:.3f}")
PY
}

echo "kanafall-server on $(nproc) cores, wrk keep-alive, ${SECONDS_PER_CELL} s a cell"
echo
echo "| endpoint | connections | req/s | p99 | server CPU per request |"
echo "|---|---|---|---|---|"
for endpoint in "words of a group|/game/groups/$GROUP/words.json" "library decks|/game/userdecks.json?page=1"; do
    name="${endpoint%%|*}"
    path="${endpoint#*|}"
    for c in 1 4 16 64; do
        read -r rps p99 cpu <<<"$(cell "$path" "$c")"
        echo "| $name | $c | $rps | $p99 | $cpu ms |"
    done
done

# Words while 64 connections log in as fast as the server lets them.
cat >"$DIR/login.lua" <<LUA
wrk.method = "POST"
wrk.body = '{"email":"bench@school.example","password":"long enough"}'
wrk.headers["Content-Type"] = "application/json"
wrk.headers["HTTP_AUTHORIZATION"] = "Bearer $TOKEN_APP"
LUA
wrk -t 8 -c 64 -d "$((SECONDS_PER_CELL + 2))s" -s "$DIR/login.lua" "$BASE/game/login_api_user.json" >"$DIR/logins" &
LOGINS=$!
sleep 1
read -r rps p99 cpu <<<"$(cell "/game/groups/$GROUP/words.json" 4)"
wait $LOGINS
login_rps="$(awk '/^Requests\/sec/ {printf "%.0f", $2}' "$DIR/logins")"
echo "| words of a group, 64 login loops beside | 4 | $rps | $p99 | (logins answered: $login_rps/s) |"
