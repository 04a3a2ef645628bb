#!/usr/bin/env bash
# A throw-away PostgreSQL cluster for the server's tests, reached through a socket in its own
# folder: no TCP port, so nothing else on the machine can take its address from it.
#   postgres-cluster.sh start STATE   makes and starts it; STATE gets its URL and folder
#   postgres-cluster.sh stop STATE    stops it and removes its folder
#   postgres-cluster.sh restart STATE stops it as an operator would (fast: sessions are ended)
#                                     and starts it again, returning once it takes connections
# Exits 77 when PostgreSQL's server programs are not installed (scripts/setup.sh installs them).
# PostgreSQL refuses to run as root, so as root the cluster runs as the user nobody.
set -euo pipefail
command="$1"
state="$2"

if [ "$command" = restart ]; then
    dir="$(sed -n 2p "$state")"
    bin="$(sed -n 3p "$state")"
    as_owner() { if [ "$(id -u)" -eq 0 ]; then setpriv --reuid=nobody --regid=nogroup --clear-groups "$@"; else "$@"; fi; }
    # The options of the last start are kept by the cluster; the log file is not.
    as_owner "$bin/pg_ctl" -D "$dir/data" -l "$dir/server.log" -m fast -w -t 30 restart >/dev/null
    exit 0
fi

if [ "$command" = stop ]; then
    [ -f "$state" ] || exit 0
    dir="$(sed -n 2p "$state")"
    bin="$(sed -n 3p "$state")"
    as_owner() { if [ "$(id -u)" -eq 0 ]; then setpriv --reuid=nobody --regid=nogroup --clear-groups "$@"; else "$@"; fi; }
    as_owner "$bin/pg_ctl" -D "$dir/data" -m immediate -w stop >/dev/null 2>&1 || true
    rm -rf "$dir" "$state"
    exit 0
fi

bin=""
for candidate in $(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V -r); do
    if [ -x "$candidate/initdb" ] && [ -x "$candidate/pg_ctl" ]; then bin="$candidate"; break; fi
done
if [ -z "$bin" ] && command -v initdb >/dev/null && command -v pg_ctl >/dev/null; then
    bin="$(dirname "$(command -v initdb)")"
fi
if [ -z "$bin" ]; then
    echo "PostgreSQL's server programs (initdb, pg_ctl) are not installed: scripts/setup.sh installs them" >&2
    exit 77
fi

dir="$(mktemp -d /tmp/kanafall-postgres-XXXXXX)"
as_owner() { "$@"; }
if [ "$(id -u)" -eq 0 ]; then
    chown nobody:nogroup "$dir"
    as_owner() { setpriv --reuid=nobody --regid=nogroup --clear-groups "$@"; }
fi
# The port only names the socket file in that folder.
port=5432
# Trust, on the folder's socket only: the cluster lives for one test run and holds nothing.
as_owner "$bin/initdb" -D "$dir/data" -U kanafall --auth=trust --no-sync -E UTF8 --locale=C.UTF-8 >"$dir/initdb.log" 2>&1 ||
    { cat "$dir/initdb.log" >&2; rm -rf "$dir"; exit 1; }
# Speed over durability: nothing here outlives the run.
as_owner "$bin/pg_ctl" -D "$dir/data" -l "$dir/server.log" -w -t 30 \
    -o "-h '' -p $port -k $dir -c fsync=off -c synchronous_commit=off -c full_page_writes=off -c max_connections=300" \
    start >/dev/null || { cat "$dir/server.log" >&2; rm -rf "$dir"; exit 1; }
# A socket folder as the URL's host, its slashes escaped.
printf 'postgresql://kanafall@%s:%s/postgres\n%s\n%s\n' "${dir//\//%2F}" "$port" "$dir" "$bin" >"$state"
