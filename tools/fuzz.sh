#!/usr/bin/env bash
# Builds the libFuzzer targets (preset `fuzz`: clang 19 with ASan + UBSan) and runs each for
# SECONDS (default 60) from its seed corpus in tests/data/fuzz/<target>/ (and the dictionary
# tests/data/fuzz/<target>.dict where there is one), up to four at once
# (FUZZ_JOBS, 1..4). Usage: tools/fuzz.sh [SECONDS] [TARGET...]
# Each run works in build/fuzz/runs/<target>/ (new corpus units, crash/hang/leak inputs under
# artifacts/, the log); a summary table of executions and coverage ends the output. Exits
# non-zero when any target found a problem. Not part of ./test.sh.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

seconds=${1:-60}
[[ $seconds =~ ^[0-9]+$ ]] || { echo "usage: $0 [SECONDS] [TARGET...]" >&2; exit 2; }
shift $(($# > 0 ? 1 : 0))

# Target name and its largest input: the SDK lines need room for a line over the 64 KiB limit,
# the HCE1 seeds hold objects of several segments.
declare -A max_len=(
  [json_records_fuzz]=8192
  [hce1_fuzz]=16384
  [sdk_line_fuzz]=70000
  [zstd_fuzz]=8192
  [manifest_paths_fuzz]=4096
  [sdk_request_fuzz]=16384
  [presence_routing_fuzz]=8192
  [picture_header_fuzz]=4096
)
all=(json_records_fuzz hce1_fuzz sdk_line_fuzz zstd_fuzz manifest_paths_fuzz sdk_request_fuzz
  presence_routing_fuzz picture_header_fuzz)
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=("${all[@]}")
for t in "${targets[@]}"; do
  [ -n "${max_len[$t]:-}" ] || { echo "unknown fuzz target: $t (known: ${all[*]})" >&2; exit 2; }
done
jobs=${FUZZ_JOBS:-4}
[[ $jobs =~ ^[1-4]$ ]] || { echo "FUZZ_JOBS must be 1 to 4" >&2; exit 2; }

./tools/install-deps.sh
./tools/install-deps.sh "$root/tools/fuzz-packages.txt"

export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$root}
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j "${BUILD_JOBS:-$(nproc)}" --target "${targets[@]}"

export ASAN_SYMBOLIZER_PATH=/usr/lib/llvm-19/bin/llvm-symbolizer
export ASAN_OPTIONS=${ASAN_OPTIONS:-abort_on_error=1:detect_leaks=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
runs="$root/build/fuzz/runs"

run_one() {
  local t=$1 dir="$runs/$1"
  rm -rf "$dir"
  mkdir -p "$dir/corpus" "$dir/artifacts" "$dir/tmp"
  # New units go to corpus/ (listed first); the committed seeds are only read.
  local rc=0 dict=()
  [ -f "$root/tests/data/fuzz/$t.dict" ] && dict=(-dict="$root/tests/data/fuzz/$t.dict")
  TMPDIR="$dir/tmp" "$root/build/fuzz/bin/$t" "$dir/corpus" "$root/tests/data/fuzz/$t" "${dict[@]}" \
    -max_total_time="$seconds" -max_len="${max_len[$t]}" -timeout=30 -rss_limit_mb=2048 \
    -print_final_stats=1 -artifact_prefix="$dir/artifacts/" >"$dir/log" 2>&1 || rc=$?
  echo "$rc" >"$dir/rc"
  rm -rf "$dir/tmp"
}

running=0
for t in "${targets[@]}"; do
  echo "fuzzing $t for ${seconds}s"
  run_one "$t" &
  running=$((running + 1))
  if [ "$running" -ge "$jobs" ]; then
    wait -n || true
    running=$((running - 1))
  fi
done
wait

failed=0
printf '\n%-22s %12s %8s %8s  %s\n' target executions cov ft result
for t in "${targets[@]}"; do
  dir="$runs/$t"
  done_line=$(grep -a -E '^#[0-9]+[[:space:]]+DONE' "$dir/log" | tail -n 1 || true)
  [ -n "$done_line" ] || done_line=$(grep -a -E '^#[0-9]+[[:space:]].*cov: ' "$dir/log" | tail -n 1 || true)
  execs=$(grep -a -oE 'stat::number_of_executed_units: [0-9]+' "$dir/log" | grep -oE '[0-9]+$' || true)
  cov=$(grep -oE 'cov: [0-9]+' <<<"$done_line" | grep -oE '[0-9]+' || true)
  ft=$(grep -oE 'ft: [0-9]+' <<<"$done_line" | grep -oE '[0-9]+' || true)
  found=$(find "$dir/artifacts" -type f | head -n 1)
  result=clean
  if [ "$(cat "$dir/rc")" != 0 ] || [ -n "$found" ]; then
    result="FOUND ${found:-a failure} (see $dir/log)"
    failed=1
  fi
  printf '%-22s %12s %8s %8s  %s\n' "$t" "${execs:-?}" "${cov:-?}" "${ft:-?}" "$result"
done
exit "$failed"
