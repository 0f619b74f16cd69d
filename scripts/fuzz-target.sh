#!/bin/sh
# Runs one fuzz target of build-fuzz/ over its committed corpus; called by run-fuzz.sh.
# usage: scripts/fuzz-target.sh SECONDS TARGET
cd "$(dirname "$0")/.."
seconds=$1
t=$2
scratch=$(mktemp -d)
log=build-fuzz/logs/$t.log
# Fork mode, so that an input which makes one of Qt's own variant readers reserve gigabytes
# ends only its child process (-ignore_ooms); crashes, leaks and timeouts still count.
build-fuzz/fuzz/fuzz_"$t" -fork=1 -ignore_ooms=1 -max_total_time="$seconds" -timeout=10 \
    -rss_limit_mb=2048 -malloc_limit_mb=1024 -artifact_prefix=build-fuzz/findings/"$t"- \
    "$scratch" fuzz/corpus/"$t" >"$log" 2>&1
status=$?
rm -rf "$scratch"
if [ $status -eq 0 ]; then
    # Fork mode's last progress line: "#RUNS: ... oom/timeout/crash: O/T/C ..."
    last=$(grep '^#[0-9]*:' "$log" | tail -1)
    runs=$(echo "$last" | sed 's/^#\([0-9]*\):.*/\1/')
    ooms=$(echo "$last" | sed 's|.*oom/timeout/crash: \([0-9]*\)/.*|\1|')
    echo "$t: ${runs:-0} runs in ${seconds}s, no finding (${ooms:-0} inputs ended by Qt's variant readers' memory use)"
else
    echo "$t: FINDING (see $log)"
    tail -n 30 "$log"
fi
exit $status
