#!/usr/bin/env bash
# Installs what is missing, builds, starts a local game server with the starter decks and opens
# the game against it. The server stops when the game closes.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$(nproc)" --target kanafall kanafall-server kanafall_sounds

SERVER_DIR="${KANAFALL_SERVER_DIR:-${XDG_DATA_HOME:-$HOME/.local/share}/kanafall-server}"
PORT="${KANAFALL_SERVER_PORT:-8443}"
mkdir -p "$SERVER_DIR"

LOG="$SERVER_DIR/server.log"
build/server/kanafall-server serve --data-dir "$SERVER_DIR" --host 127.0.0.1 --port "$PORT" \
  > "$SERVER_DIR/server.out" 2> "$LOG" &
SERVER_PID=$!
trap 'kill "$SERVER_PID" 2>/dev/null || true; wait "$SERVER_PID" 2>/dev/null || true' EXIT

# Wait for the server's one ready line.
for _ in $(seq 1 100); do
  if grep -q '^listening on ' "$SERVER_DIR/server.out" 2>/dev/null; then break; fi
  if ! kill -0 "$SERVER_PID" 2>/dev/null; then
    echo "kanafall-server did not start; see $LOG" >&2
    exit 1
  fi
  sleep 0.1
done
URL="$(sed -n 's/^listening on //p' "$SERVER_DIR/server.out" | head -n1)"
[ -n "$URL" ] || { echo "kanafall-server did not become ready; see $LOG" >&2; exit 1; }

export KANAFALL_DOMAIN_URL="$URL"
export KANAFALL_API_TOKEN="$(cat "$SERVER_DIR/api_token")"
export KANAFALL_CA_FILE="$SERVER_DIR/tls/ca.pem"

# The game opens on its start screen; extra arguments (--fullscreen, --screen NAME) pass through.
build/app/kanafall "$@"
