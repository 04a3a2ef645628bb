#!/usr/bin/env bash
# The game's own "First frame drawn N ms after start" figure for a screen, over several runs:
# prints each run and the min / median. Needs a display (run under xvfb-run); stderr of the last
# run is kept in /tmp/kanafall-first-frame.err (it shows any noise a start prints).
#   xvfb-run -a -s "-screen 0 1920x1080x24" bench/platform/first-frame.sh build/app/kanafall [6-Game] [runs]
set -euo pipefail
binary="$1"
screen="${2:-6-Game}"
runs="${3:-5}"
data="$(mktemp -d)"
trap 'rm -rf "$data"' EXIT
figures=()
for ((i = 0; i < runs; i++)); do
  printf '{"op":"step","frames":1}\n{"op":"quit"}\n' |
    "$binary" --drive --data-dir "$data" --screen "$screen" >/dev/null 2>/tmp/kanafall-first-frame.err
  ms="$(sed -n 's/.*First frame drawn \([0-9]*\) ms after start.*/\1/p' /tmp/kanafall-first-frame.err)"
  figures+=("$ms")
  echo "run $((i + 1)): $ms ms"
done
sorted=($(printf '%s\n' "${figures[@]}" | sort -n))
echo "min ${sorted[0]} ms, median ${sorted[$((runs / 2))]} ms"
