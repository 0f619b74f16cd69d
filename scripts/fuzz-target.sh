#!/bin/sh
# Runs one fuzz target of build-fuzz/ over its committed corpus; called by run-fuzz.sh.
# usage: scripts/fuzz-target.sh SECONDS TARGET
#
# Every crash, leak, sanitizer report, out-of-memory end (more than -rss_limit_mb in all, or
# one allocation beyond -malloc_limit_mb), slow input (-timeout seconds) and unstable round
# trip is a finding: libFuzzer stops at the first, writes the input to build-fuzz/findings/
# and the run fails.
cd "$(dirname "$0")/.." || exit 1
seconds=$1
t=$2
scratch=$(mktemp -d)
log=build-fuzz/logs/$t.log
build-fuzz/fuzz/fuzz_"$t" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
    -malloc_limit_mb=512 -print_final_stats=1 \
    -artifact_prefix=build-fuzz/findings/"$t"- "$scratch" fuzz/corpus/"$t" >"$log" 2>&1
status=$?
rm -rf "$scratch"
runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
if [ $status -ne 0 ] || ! grep -q '^Done [0-9]* runs' "$log"; then
    echo "$t: FINDING after ${runs:-?} runs (fuzzer exit $status, see $log)"
    grep -m1 -A25 'ERROR\|unstable\|out-of-memory\|timeout' "$log"
    exit 1
fi
echo "$t: ${runs:-0} runs in ${seconds}s, no finding"
