#!/usr/bin/env bash
# `make test-tsan`, its last part: smo-cli built with ThreadSanitizer streams long runs by hand
# from a file of two million numbers and from standard input, in each output format, so that
# the reading thread, the run and the CSV workers meet for millions of lines. Any report of a
# race fails (exit 66). Usage: LongManualRun.sh BUILD_DIR
set -euo pipefail
build=$1
cli="$build/bin/smo-cli"
numbers="$build/tsan-numbers.txt"
export TSAN_OPTIONS="halt_on_error=1:exitcode=66:second_deadlock_stack=1"

# Numbers from 0,0001 to 0,9999: no zero, so no logarithm report stops a text run.
awk 'BEGIN { srand(20261231); for (i = 0; i < 2000001; ++i) printf "0,%04d\n", 1 + int(rand() * 9999) }' \
  > "$numbers"
run() {
  local what=$1
  shift
  local start=$SECONDS
  local rows
  rows=$("$cli" --channels 3 --time 99999999 --arrival-rate "0,5 " --service-rate "0,5 " \
           --separator , "$@" | wc -l)
  echo "  $what: $rows lines of output in $(( SECONDS - start )) s"
}
echo "smo-cli under ThreadSanitizer, runs by hand of 1 000 001 requests:"
run "csv from a file" --manual "$numbers" --format csv
run "json from a file" --manual "$numbers" --format json
run "text from a file" --manual "$numbers" --format text
run "csv from standard input" --manual - --format csv < "$numbers"
# Through a pipe: read once as a stream, its encoding decided on the way.
run "json from a pipe" --manual - --format json < <(cat "$numbers")
# Text from a stream is kept as its numbers for the second pass; records are a form of their own.
run "text from standard input" --manual - --format text < "$numbers"
run "records from a file" --manual "$numbers" --format records
run "csv from a file, 300 000 requests at most" --manual "$numbers" --format csv --max-requests 300000
