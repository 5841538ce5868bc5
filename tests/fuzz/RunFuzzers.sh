#!/usr/bin/env bash
# `make fuzz`: every harness at the same time for the given seconds, the cores shared among
# them (libFuzzer's fork mode), then one line each of executions, coverage and corpus, and the
# reproducer of any crash. Usage: RunFuzzers.sh BUILD_DIR SECONDS [CORES]
set -uo pipefail
build=$1
seconds=$2
cores=${3:-$(nproc)}
here=$(cd "$(dirname "$0")" && pwd)
harnesses=(fuzz_str_to_number fuzz_float_text fuzz_text_file fuzz_manual_file fuzz_run
           fuzz_writers fuzz_replications fuzz_lab_input)
per=$(( cores / ${#harnesses[@]} ))
(( per < 1 )) && per=1
export ASAN_SYMBOLIZER_PATH=${ASAN_SYMBOLIZER_PATH:-/usr/lib/llvm-14/bin/llvm-symbolizer}
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1:suppressions=$here/ubsan.supp

echo "Fuzzing ${#harnesses[@]} harnesses for ${seconds} s, ${per} processes each."
for h in "${harnesses[@]}"; do
  # The grown corpus is kept in the build tree between runs; the seeds are only read.
  mkdir -p "$build/fuzz-corpus/$h" "$build/fuzz-artifacts/$h" "$build/fuzz-logs"
  "$build/bin/$h" -fork="$per" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
    -dict="$here/numbers.dict" -artifact_prefix="$build/fuzz-artifacts/$h/" \
    "$build/fuzz-corpus/$h" "$here/corpus/$h" > "$build/fuzz-logs/$h.log" 2>&1 &
done
wait

failed=0
printf '%-20s %14s %8s %8s %8s  %s\n' harness executions cov ft corpus problems
for h in "${harnesses[@]}"; do
  log="$build/fuzz-logs/$h.log"
  # Fork mode's status lines: "#N: cov: C ft: F corp: K exec/s E oom/timeout/crash: a/b/c ..."
  last=$(grep -E '^#[0-9]+: cov:' "$log" | tail -1)
  execs=$(sed -E 's/^#([0-9]+):.*/\1/' <<<"$last")
  cov=$(sed -E 's/.* cov: ([0-9]+).*/\1/' <<<"$last")
  ft=$(sed -E 's/.* ft: ([0-9]+).*/\1/' <<<"$last")
  corp=$(sed -E 's/.* corp: ([0-9]+).*/\1/' <<<"$last")
  problems=$(sed -E 's#.*oom/timeout/crash: ([0-9/]+).*#\1#' <<<"$last")
  printf '%-20s %14s %8s %8s %8s  %s\n' "$h" "${execs:-?}" "${cov:-?}" "${ft:-?}" "${corp:-?}" \
    "oom/timeout/crash ${problems:-?}"
  for artifact in "$build/fuzz-artifacts/$h"/*; do
    [ -e "$artifact" ] || continue
    failed=1
    echo "  reproducer: $artifact  (run: $build/bin/$h $artifact)"
  done
  if grep -qE 'fuzz check failed|ERROR: (AddressSanitizer|libFuzzer|UndefinedBehaviorSanitizer)|runtime error' "$log"; then
    failed=1
    grep -E 'fuzz check failed|SUMMARY|runtime error' "$log" | sort | uniq -c | head -5 | sed 's/^/  /'
  fi
done
total=0
for h in "${harnesses[@]}"; do
  n=$(grep -E '^#[0-9]+: cov:' "$build/fuzz-logs/$h.log" | tail -1 | sed -E 's/^#([0-9]+):.*/\1/')
  total=$(( total + ${n:-0} ))
done
echo "Total executions: $total. Logs in $build/fuzz-logs/."
exit $failed
