#!/usr/bin/env bash
# The game's page in headless Chromium (Debian's chromium; playwright-core from npm, pinned in
# tests/browser/package-lock.json): loads build-web/site/ (run scripts/web.sh first) from a
# static server on 127.0.0.1, checks the start screen, a touch and the upright notice, and leaves
# screenshots in build-web/browser/. Usage: scripts/browser-smoke.sh
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
SITE="$ROOT/build-web/site"
if [[ ! -f "$SITE/index.html" ]]; then
  echo "scripts/browser-smoke.sh: no $SITE/index.html: run scripts/web.sh first" >&2
  exit 1
fi
if ! command -v chromium >/dev/null; then
  echo "scripts/browser-smoke.sh: Chromium is missing: apt-get install -y chromium" >&2
  exit 1
fi
cd "$ROOT/tests/browser"
if [[ ! -d node_modules/playwright-core ]]; then
  npm ci --no-audit --no-fund >/dev/null
fi
node smoke.mjs "$SITE" "$ROOT/build-web/browser"
