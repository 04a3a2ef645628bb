#!/usr/bin/env bash
# Installs what is missing, checks formatting, builds and runs every test: once in a Release
# build (what players build: the optimiser warns about things the other builds never see) and once
# under AddressSanitizer + UndefinedBehaviorSanitizer (with the engine's invariant checks on).
# Warnings are errors here. Then builds the browser build, runs its checks under Node.js and opens
# its page in headless Chromium; last,
# builds the fuzz targets with clang and runs each for a short while.
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT="$PWD"

bash scripts/setup.sh

echo "== formatting"
bash scripts/check-format.sh

JOBS="$(nproc)"
export SDL_AUDIODRIVER=dummy

run_suite() {
  local dir="$1"; shift
  echo "== build $dir"
  cmake -S "$ROOT" -B "$dir" -G Ninja "$@" >/dev/null
  cmake --build "$dir" -j "$JOBS"
  echo "== test $dir"
  # Window tests need an X server: run the whole suite on a private Xvfb display.
  # -noreset: the X server would otherwise reset whenever its last window closes, and a test
  # opening the next one then would not reach it.
  xvfb-run -a -s "-screen 0 1920x1080x24 -noreset" \
    ctest --test-dir "$dir" --output-on-failure -j "$JOBS" --timeout 600
}

run_suite build-release -DCMAKE_BUILD_TYPE=Release -DKANAFALL_WERROR=ON
export ASAN_OPTIONS="halt_on_error=1:abort_on_error=1:detect_leaks=1"
# The soak bot plays fewer games under the sanitizers, which run it many times slower.
export KANAFALL_SOAK_GAMES=24
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
# Line tables (-g1) are all the sanitizers' reports need for file and line; full debug information
# only makes this build slower.
run_suite build-asan -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG=-g1 -DKANAFALL_SANITIZE=ON \
  -DKANAFALL_BUILD_BENCH=OFF -DKANAFALL_WERROR=ON

# The browser build compiled with Emscripten, and its checks run under Node.js.
echo "== web"
bash scripts/web.sh --jobs "$JOBS"
# The page it built, in headless Chromium.
echo "== browser"
bash scripts/browser-smoke.sh

# A short run of every fuzz target on top of its seeds; scripts/fuzz.sh --minutes N runs longer.
echo "== fuzz"
bash scripts/fuzz.sh --seconds 15 --jobs "$JOBS"
