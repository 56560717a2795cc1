#!/usr/bin/env bash
# Runs every fuzz target of a libFuzzer build for SECONDS each, two at a time
# (the machine has two cores), then prints each target's executions per
# second, coverage and findings. New inputs gather under BUILD/fuzz-runs; the
# seeds in fuzz/corpus are read, never written. Exits 1 on any finding: its
# input is kept in BUILD/fuzz-runs/TARGET/ (crash-*, leak-*, timeout-*).
set -euo pipefail
build=${1:?usage: fuzz.sh BUILD_FOLDER SECONDS}
seconds=${2:-60}
root=$(cd "$(dirname "$0")/.." && pwd)
runs="$build/fuzz-runs"
mkdir -p "$runs"

# The settings and .flt targets write a file per input, and QSaveFile syncs
# it to the disk: in memory that costs nothing.
if [ -d /dev/shm ] && [ -w /dev/shm ]; then
  export TMPDIR=/dev/shm
fi
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:strict_string_checks=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export LSAN_OPTIONS="suppressions=$root/scripts/sanitizers/lsan.supp:print_suppressions=0"

run_one() {
  local target=$1 name
  name=$(basename "$target")
  mkdir -p "$runs/$name/corpus"
  rm -f "$runs/$name"/crash-* "$runs/$name"/leak-* "$runs/$name"/timeout-* "$runs/$name"/oom-*
  set +e
  "$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
    -artifact_prefix="$runs/$name/" "$runs/$name/corpus" "$root/fuzz/corpus/$name" >"$runs/$name/log" 2>&1
  echo $? >"$runs/$name/rc"
  set -e
}
export -f run_one
export runs root seconds

# FUZZ_TARGETS (names, separated by blanks) runs only those.
mapfile -t targets < <(find "$build/fuzz" -maxdepth 1 -type f -executable -name 'fuzz_*' | sort)
if [ -n "${FUZZ_TARGETS:-}" ]; then
  mapfile -t targets < <(for t in $FUZZ_TARGETS; do echo "$build/fuzz/$t"; done)
fi
if [ ${#targets[@]} -eq 0 ]; then
  echo "fuzz: no targets in $build/fuzz" >&2
  exit 1
fi
echo "fuzz: ${#targets[@]} targets, ${seconds}s each, two at a time"
printf '%s\n' "${targets[@]}" | xargs -P2 -I{} bash -c 'run_one "$1"' _ {}

failed=0
printf '%-24s %10s %12s %8s %8s %8s  %s\n' target execs/s runs cov ft corpus result
for target in "${targets[@]}"; do
  name=$(basename "$target")
  log="$runs/$name/log"
  rc=$(cat "$runs/$name/rc")
  execs=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log" | tail -1)
  units=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
  cov=$(grep -o 'cov: [0-9]*' "$log" | tail -1 | cut -d' ' -f2)
  ft=$(grep -o 'ft: [0-9]*' "$log" | tail -1 | cut -d' ' -f2)
  corp=$(grep -o 'corp: [0-9]*' "$log" | tail -1 | cut -d' ' -f2)
  result=ok
  if [ "$rc" != 0 ]; then
    result="FINDING (exit $rc): $(ls "$runs/$name" | grep -E '^(crash|leak|timeout|oom)-' | head -1), see $log"
    failed=1
  fi
  printf '%-24s %10s %12s %8s %8s %8s  %s\n' "$name" "${execs:-?}" "${units:-?}" "${cov:-?}" "${ft:-?}" "${corp:-?}" "$result"
done
exit $failed
