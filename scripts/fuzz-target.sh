#!/bin/sh
# Runs one fuzz target of a fuzz build directory over its committed corpus; called by
# run-fuzz.sh.
# usage: scripts/fuzz-target.sh BUILD SECONDS|replay TARGET
#   SECONDS of fuzzing from the corpus, new inputs going to a scratch directory; replay runs
#   each input of the corpus once and stops.
#
# Every crash, leak, sanitizer report, out-of-memory end (more than -rss_limit_mb in all, or
# one allocation beyond -malloc_limit_mb), slow input (-timeout seconds) and unstable round
# trip is a finding: libFuzzer stops at the first, writes the input to BUILD/findings/ and the
# run fails.
set -e
cd "$(dirname "$0")/.."
. scripts/deps.sh
kelvora_usage_if_asked "scripts/$(basename "$0")" "$@"
[ $# -eq 3 ] || { echo "usage: scripts/fuzz-target.sh BUILD SECONDS|replay TARGET" >&2; exit 2; }
build=$1
seconds=$2
t=$3
log=$build/logs/$t.log
scratch=$(mktemp -d)
if [ "$seconds" = replay ]; then
    set -- -runs=0 fuzz/corpus/"$t"
    what="replaying the corpus"
else
    set -- -max_total_time="$seconds" "$scratch" fuzz/corpus/"$t"
    what="in ${seconds}s"
fi
status=0
"$build/fuzz/fuzz_$t" -timeout=10 -rss_limit_mb=2048 -malloc_limit_mb=512 -print_final_stats=1 \
    -artifact_prefix="$build/findings/$t-" "$@" >"$log" 2>&1 || status=$?
rm -rf "$scratch"
runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
if [ $status -ne 0 ] || ! grep -q '^Done [0-9]* runs' "$log"; then
    echo "$t: FINDING after ${runs:-?} runs (fuzzer exit $status, see $log)"
    grep -m1 -A25 'ERROR\|unstable\|out-of-memory\|timeout' "$log" || true
    exit 1
fi
echo "$t: ${runs:-0} runs $what, no finding"
