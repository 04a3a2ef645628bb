#!/usr/bin/env bash
# Builds the fuzz targets with clang (libFuzzer, AddressSanitizer, UndefinedBehaviorSanitizer)
# and runs each for a bounded time from its seeds in tests/fuzz/corpus/<target>/.
#
#   bash scripts/fuzz.sh [--minutes N | --seconds N] [--jobs N] [--only TARGET]... [--keep]
#
#   --minutes N, --seconds N  how long each target runs (default 10 minutes)
#   --jobs N                  targets run side by side (default: half the cores, at most 8)
#   --only TARGET             run this target only (may be given more than once)
#   --keep                    afterwards, add the inputs that reached new code to the seeds,
#                             merged down to the fewest that reach the same code
#
# Inputs found along the way collect in build-fuzz/corpus/<target>/ and are used again by the
# next run. A crash, leak, time-out, memory blow-up or failed check stops its target; the input
# is saved in build-fuzz/findings/<target>/ and the script fails. Once it is mended, copy the
# input into tests/fuzz/corpus/<target>/ (named for what it broke): the normal test suite replays
# every file there.
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT="$PWD"

seconds=600
jobs=$(( $(nproc) / 2 ))
only=()
keep=0
while [ $# -gt 0 ]; do
  case "$1" in
    --minutes) seconds=$(( $2 * 60 )); shift 2 ;;
    --seconds) seconds="$2"; shift 2 ;;
    --jobs) jobs="$2"; shift 2 ;;
    --only) only+=("$2"); shift 2 ;;
    --keep) keep=1; shift ;;
    *) echo "unknown option: $1" >&2; exit 2 ;;
  esac
done
[ "$jobs" -lt 1 ] && jobs=1
[ "$jobs" -gt 8 ] && jobs=8

BUILD="$ROOT/build-fuzz"
echo "== build fuzz targets (clang)"
cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DKANAFALL_FUZZ=ON >/dev/null
cmake --build "$BUILD" -j "$jobs"

export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1}"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"

run_target() {
  local name="$1" program="$2" seeds="$3" dict="$4"
  local work="$BUILD/corpus/$name" findings="$BUILD/findings/$name" log="$BUILD/logs/$name.log"
  mkdir -p "$work" "$findings" "$(dirname "$log")"
  local args=(-max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -malloc_limit_mb=2048
              -print_final_stats=1 -artifact_prefix="$findings/")
  [ -n "$dict" ] && args+=(-dict="$dict")
  # New inputs go to the first folder; the seeds are only read.
  if "$program" "${args[@]}" "$work" "$seeds" >"$log" 2>&1; then
    echo "ok    $name: $(grep -E '^stat::number_of_executed_units' "$log" | awk '{print $2}') runs," \
         "$(grep -oE 'cov: [0-9]+' "$log" | tail -1)"
  else
    echo "FAIL  $name (log: $log)"
    grep -E 'ERROR|runtime error|check failed|SUMMARY|Test unit written' "$log" | head -8 | sed 's/^/      /'
    return 1
  fi
  if [ "$keep" -eq 1 ]; then
    "$program" -merge=1 "$seeds" "$work" >>"$log" 2>&1
  fi
}

selected=()
while IFS=$'\t' read -r name program seeds dict; do
  if [ ${#only[@]} -gt 0 ] && [[ ! " ${only[*]} " =~ " $name " ]]; then continue; fi
  selected+=("$name"$'\t'"$program"$'\t'"$seeds"$'\t'"$dict")
done <"$BUILD/fuzzers.txt"
if [ ${#selected[@]} -eq 0 ]; then
  echo "no such fuzz target: ${only[*]}" >&2
  exit 2
fi

echo "== fuzz ${#selected[@]} targets, ${seconds}s each, $jobs at a time"
failed=0
pids=()
for line in "${selected[@]}"; do
  IFS=$'\t' read -r name program seeds dict <<<"$line"
  while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do
    wait -n || failed=1
  done
  run_target "$name" "$program" "$seeds" "$dict" &
  pids+=($!)
done
for pid in "${pids[@]}"; do
  wait "$pid" || failed=1
done
exit $failed
