#!/usr/bin/env bash
# A soak run by hand (not in CI): mixed traffic at a steady rate (logins, words, score saves,
# catalogue reads) through HAProxy against three replicas on one PostgreSQL, on this machine's
# loopback. One replica is killed (SIGKILL) and started again every few minutes, in turn, and the
# database is restarted once half-way. At the end every acknowledged best score is read back, and
# each replica's resident memory is printed minute by minute.
#   bench/server/soak.sh [path/to/kanafall-server] [minutes, default 30] [requests/s, default 200]
#                        [minutes between kills, default 5]
# Needs HAProxy and PostgreSQL's server programs (scripts/setup.sh installs them), and python3.
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/../.." && pwd)"
SERVER="${1:-$ROOT/build/server/kanafall-server}"
MINUTES="${2:-30}"
RATE="${3:-200}"
KILL_EVERY="${4:-5}"
command -v haproxy >/dev/null || { echo "haproxy is missing (scripts/setup.sh installs it)" >&2; exit 1; }

WORK="$(mktemp -d)"
declare -A PID_OF PORT_OF
OTHER_PIDS=()
cleanup() {
    for pid in "${PID_OF[@]}" "${OTHER_PIDS[@]}"; do kill "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true; done
    bash "$ROOT/tests/server/postgres-cluster.sh" stop "$WORK/postgres.state"
    rm -rf "$WORK"
}
trap cleanup EXIT
bash "$ROOT/tests/server/postgres-cluster.sh" start "$WORK/postgres.state"
ADMIN="$(sed -n 1p "$WORK/postgres.state")"
psql -q "$ADMIN" -c "CREATE DATABASE soak"
URL="${ADMIN%/*}/soak"
TOKEN_APP="0123abcd-4567-89ef-0123-456789abcdef"

free_port() { python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'; }

# start NAME: the replica NAME on its port, in the background.
start() {
    local name="$1" dir="$WORK/$1"
    mkdir -p "$dir"
    : >"$dir/stdout"
    "$SERVER" serve --data-dir "$dir" --port "${PORT_OF[$name]}" --api-token "$TOKEN_APP" --database "$URL" \
        --trusted-proxy 127.0.0.1 >"$dir/stdout" 2>>"$dir/server.log" &
    PID_OF[$name]=$!
    for _ in $(seq 100); do grep -q listening "$dir/stdout" 2>/dev/null && return 0; sleep 0.1; done
    echo "replica $name did not start" >&2; tail "$dir/server.log" >&2; exit 1
}

# The first replica makes the TLS files; the others get copies.
for name in a b c; do PORT_OF[$name]="$(free_port)"; done
start a
for name in b c; do mkdir -p "$WORK/$name"; cp -a "$WORK/a/tls" "$WORK/$name/"; start "$name"; done
CA="$WORK/a/tls/ca.pem"
cat "$WORK/a/tls/server.pem" "$WORK/a/tls/server.key" >"$WORK/site.pem"
LB_PORT="$(free_port)"
{
    printf 'global\n  maxconn 4096\ndefaults\n  mode http\n  timeout connect 2s\n  timeout client 30s\n'
    printf '  timeout server 30s\n  option forwardfor\n  retries 3\n  option redispatch\n'
    printf 'frontend game\n  bind 127.0.0.1:%s ssl crt %s\n  default_backend replicas\n' "$LB_PORT" "$WORK/site.pem"
    printf 'backend replicas\n  balance roundrobin\n  option httpchk GET /healthz\n  http-check expect status 200\n'
    for name in a b c; do
        printf '  server %s 127.0.0.1:%s ssl verify required ca-file %s check inter 500ms fall 1 rise 1\n' \
            "$name" "${PORT_OF[$name]}" "$CA"
    done
} >"$WORK/haproxy.cfg"
haproxy -f "$WORK/haproxy.cfg" -db >"$WORK/haproxy.log" 2>&1 &
OTHER_PIDS+=($!)
for _ in $(seq 100); do curl -sf --cacert "$CA" "https://127.0.0.1:$LB_PORT/healthz" >/dev/null && break; sleep 0.1; done

# The players: each thread keeps one connection, paces itself to its share of the rate, and
# remembers the last score the server acknowledged for each of its groups.
cat >"$WORK/players.py" <<'PY'
import http.client, json, random, ssl, sys, threading, time
port, ca, app, seconds, rate = int(sys.argv[1]), sys.argv[2], sys.argv[3], float(sys.argv[4]), float(sys.argv[5])
PLAYERS = 16
context = ssl.create_default_context(cafile=ca)
context.check_hostname = False
lock = threading.Lock()
counts = {}
failures = []
start = time.time()

def note(kind, ok, detail=""):
    with lock:
        c = counts.setdefault(kind, [0, 0])
        c[0 if ok else 1] += 1
        if not ok and len(failures) < 10000:
            failures.append((round(time.time() - start, 1), kind, detail[:120]))

class Client:
    def __init__(self):
        self.conn = None
    def ask(self, method, path, body=None, headers=None):
        for attempt in range(2):
            try:
                if self.conn is None:
                    self.conn = http.client.HTTPSConnection("127.0.0.1", port, context=context, timeout=15)
                self.conn.request(method, path, body=body, headers=headers or {})
                r = self.conn.getresponse()
                return r.status, r.read()
            except (OSError, http.client.HTTPException) as e:
                self.conn = None
                if attempt == 1:
                    return 0, str(e).encode()

def player(n, results):
    c = Client()
    email = "soak%d@school.example" % n
    form = {"Content-Type": "application/x-www-form-urlencoded"}
    status, body = c.ask("POST", "/game/new_account", "email=soak%d%%40school.example&password=long%%20enough" % n, form)
    token = json.loads(body)["auth_token"]
    auth = {"Authorization": token}
    deck = json.loads(c.ask("GET", "/game/userdecks.json?page=1", headers=auth)[1])["data"][0]["id"]
    subdeck = json.loads(c.ask("GET", "/game/userdecks/%d.json" % deck, headers=auth)[1])["data"][0]["id"]
    groups_path = "/game/subdecks/%d/groups.json" % subdeck
    groups = [g["id"] for g in json.loads(c.ask("GET", groups_path, headers=auth)[1])["data"]]
    best = {}
    score = 0
    gap = PLAYERS / rate
    next_at = time.time()
    while time.time() - start < seconds:
        next_at += gap
        roll = random.random()
        if roll < 0.5:
            s, b = c.ask("GET", "/game/groups/%d/words.json" % random.choice(groups), headers=auth)
            note("words", s == 200 and b'"success":true' in b, "%d %s" % (s, b[:80]))
        elif roll < 0.7:
            s, b = c.ask("GET", "/game/decks.json?categories=&page=1", headers=auth)
            note("catalogue", s == 200 and b'"success":true' in b, "%d %s" % (s, b[:80]))
        elif roll < 0.95:
            group = random.choice(groups)
            score += 1
            s, b = c.ask("POST", "/game/groups/%d/update_score" % group, "score=%d" % score, dict(form, **auth))
            ok = s == 200 and b'"success":true' in b
            if ok:
                best[group] = score
            note("score save", ok, "%d %s" % (s, b[:80]))
        else:
            body = json.dumps({"email": email, "password": "long enough"})
            s, b = c.ask("POST", "/game/login_api_user.json", body,
                         {"Content-Type": "application/json", "HTTP_AUTHORIZATION": "Bearer " + app})
            ok = s == 200 and b'"success":true' in b
            # A player keeps at most 20 live tokens: the game goes on with the newest.
            if ok:
                auth = {"Authorization": json.loads(b)["auth_token"]}
            note("login", ok, "%d %s" % (s, b[:80]))
        pause = next_at - time.time()
        if pause > 0:
            time.sleep(pause)
    # Every acknowledged best, read back.
    stored = {g["id"]: g["score"] for g in json.loads(c.ask("GET", groups_path, headers=auth)[1])["data"]}
    results[n] = (best, stored)

results = {}
threads = [threading.Thread(target=player, args=(n, results)) for n in range(PLAYERS)]
for t in threads: t.start()
for t in threads: t.join()
kept = lost = higher = 0
for best, stored in results.values():
    for group, score in best.items():
        if stored.get(group, -1) == score: kept += 1
        elif stored.get(group, -1) > score: higher += 1
        else: lost += 1
print("| kind | answered | failed |")
print("|---|---|---|")
for kind, (ok, bad) in sorted(counts.items()):
    print("| %s | %d | %d |" % (kind, ok, bad))
print()
print("acknowledged bests: %d kept exactly, %d higher (a later save that was not acknowledged), %d lost" % (kept, higher, lost))
print("failures by second since the start (second: count):")
by_second = {}
for at, kind, detail in failures:
    by_second[int(at)] = by_second.get(int(at), 0) + 1
print("  " + ", ".join("%d: %d" % kv for kv in sorted(by_second.items())) if by_second else "  none")
for at, kind, detail in failures[:5]:
    print("  e.g. at %.1f s, %s: %s" % (at, kind, detail))
PY
python3 "$WORK/players.py" "$LB_PORT" "$CA" "$TOKEN_APP" "$(( MINUTES * 60 ))" "$RATE" >"$WORK/players.out" 2>&1 &
LOAD=$!
OTHER_PIDS+=($LOAD)

rss() { awk '/^VmRSS/ {print $2}' "/proc/${PID_OF[$1]}/status" 2>/dev/null || echo "-"; }
echo "| minute | a (KiB) | b (KiB) | c (KiB) | event |" >"$WORK/memory.md"
echo "|---|---|---|---|---|" >>"$WORK/memory.md"
victims=(a b c)
for minute in $(seq 1 "$MINUTES"); do
    sleep 60
    event=""
    if (( minute == MINUTES / 2 )); then
        bash "$ROOT/tests/server/postgres-cluster.sh" restart "$WORK/postgres.state"
        event="database restarted (pg_ctl restart -m fast) at $(( minute * 60 )) s"
    fi
    if (( minute % KILL_EVERY == 0 && minute < MINUTES )); then
        victim="${victims[$(( (minute / KILL_EVERY - 1) % 3 ))]}"
        kill -9 "${PID_OF[$victim]}"; wait "${PID_OF[$victim]}" 2>/dev/null || true
        sleep 2
        start "$victim"
        event="${event:+$event; }$victim killed and started again at $(( minute * 60 )) s"
    fi
    echo "| $minute | $(rss a) | $(rss b) | $(rss c) | $event |" >>"$WORK/memory.md"
done
wait "$LOAD" || true
echo "soak: $MINUTES min, $RATE requests/s through HAProxy to three replicas on $(nproc) cores"
echo
cat "$WORK/players.out"
echo
echo "Resident memory of each replica (a restarted replica starts again from its own start):"
cat "$WORK/memory.md"
