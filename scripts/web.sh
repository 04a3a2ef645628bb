#!/usr/bin/env bash
# Builds the browser build into build-web/ with Debian's Emscripten (apt-get install emscripten
# node-acorn), puts the game's page together in build-web/site/ (index.html, the loader, the
# .wasm and the preloaded screens, with gzip copies NAME.gz of the large files) and runs the
# browser build's checks under Node.js. Usage: scripts/web.sh [--jobs N]
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="$ROOT/build-web"
jobs=2
while [[ $# -gt 0 ]]; do
  case "$1" in
    --jobs) jobs="$2"; shift 2 ;;
    *) echo "usage: scripts/web.sh [--jobs N]" >&2; exit 2 ;;
  esac
done

if ! command -v emcmake >/dev/null; then
  echo "scripts/web.sh: Emscripten is missing: apt-get install -y emscripten node-acorn" >&2
  exit 1
fi
# emcc runs its tools on Node.js; one that is not Debian's finds Debian's acorn only here.
export NODE_PATH="${NODE_PATH:+$NODE_PATH:}/usr/share/nodejs"

launcher=()
if command -v ccache >/dev/null; then
  launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
fi
emcmake cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKANAFALL_WERROR=ON \
  "${launcher[@]}" >/dev/null
cmake --build "$BUILD" -j "$jobs"

SITE="$BUILD/site"
rm -rf "$SITE"
mkdir -p "$SITE"
cp "$ROOT/platform/web/site/index.html" "$ROOT/platform/web/site/boot.js" "$BUILD/kanafall.js" "$BUILD/kanafall.wasm" "$BUILD/kanafall.data" "$SITE/"
mkdir -p "$SITE/Sounds"
cp "$BUILD"/sounds/*.wav "$SITE/Sounds/"
for file in "$SITE"/* "$SITE"/Sounds/*; do
  [[ -f "$file" ]] || continue
  # Small files gain little from a compressed copy.
  if [[ $(stat -c %s "$file") -ge 1024 ]]; then gzip -9 -n -k "$file"; fi
done
node "$BUILD/web_checks.js"
