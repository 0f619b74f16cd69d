#!/bin/sh
# Runs one fuzz target of build-fuzz/ over its committed corpus; called by run-fuzz.sh.
# usage: scripts/fuzz-target.sh SECONDS TARGET
cd "$(dirname "$0")/.."
seconds=$1
t=$2
scratch=$(mktemp -d)
log=build-fuzz/logs/$t.log
build-fuzz/fuzz/fuzz_"$t" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
    -print_final_stats=1 -artifact_prefix=build-fuzz/findings/"$t"- \
    "$scratch" fuzz/corpus/"$t" >"$log" 2>&1
status=$?
rm -rf "$scratch"
if [ $status -eq 0 ]; then
    echo "$t: $(grep -m1 stat::number_of_executed_units "$log" | awk '{print $2}') runs in ${seconds}s, no finding"
else
    echo "$t: FINDING (see $log)"
    tail -n 30 "$log"
fi
exit $status
