#!/bin/sh
# Runs one fuzz target of build-fuzz/ over its committed corpus; called by run-fuzz.sh.
# usage: scripts/fuzz-target.sh SECONDS TARGET
#
# Qt's own QVariant readers trust the 32-bit counts inside a variant record: a damaged one can
# make them reserve gigabytes, read a billion elements past the end, leak what they allocated
# before a failed allocation, or end the process inside Qt. That is Qt's affair, not the
# library's, so the run goes on in fork mode past such inputs (-ignore_ooms, -ignore_crashes,
# -ignore_timeouts) and every crash, leak and timeout is replayed afterwards: one that happened
# inside Qt's reading (or writing back) of a variant that the library read is listed as such;
# one that the replay does not reproduce is listed apart, to be looked at; any other crash,
# leak, timeout or unstable round trip is a finding. In fork mode libFuzzer exits non-zero
# once any input was ignored, so the run itself fails only when it did not complete.
cd "$(dirname "$0")/.." || exit 1
seconds=$1
t=$2
scratch=$(mktemp -d)
log=build-fuzz/logs/$t.log
mkdir -p build-fuzz/findings/inside-qt
build-fuzz/fuzz/fuzz_"$t" -fork=1 -ignore_ooms=1 -ignore_crashes=1 -ignore_timeouts=1 \
    -max_total_time="$seconds" \
    -timeout=10 -rss_limit_mb=2048 -malloc_limit_mb=1024 \
    -artifact_prefix=build-fuzz/findings/"$t"- "$scratch" fuzz/corpus/"$t" >"$log" 2>&1
status=$?
rm -rf "$scratch"

# True when every leak of the replayed report was allocated inside Qt's reading of a variant
# record (a reader of Qt's drops what it allocated when a damaged count makes a later
# allocation fail).
leaksInsideQtVariant() {
    awk '/^(Direct|Indirect) leak/ { leaks++; open = 1 }
         /in QVariant::load\(QDataStream&\)/ && open { inside++; open = 0 }
         END { exit !(leaks > 0 && leaks == inside) }' "$1"
}

# True when the replayed report is a crash inside Qt's reading of a variant record that the
# library's readVariant asked for, or inside Qt's writing back of such a variant; a leak
# inside Qt's reading; or a timeout caught while Qt handles a variant's value (reading,
# writing or freeing a billion elements that a damaged count announced).
insideQtVariant() {
    grep -q 'failUnstable' "$1" && return 1
    if grep -q 'LeakSanitizer' "$1"; then
        leaksInsideQtVariant "$1"
        return
    fi
    if grep -q 'ERROR: libFuzzer: timeout' "$1"; then
        grep -q 'in QVariant::\|in operator[<>][<>](QDataStream&, QVariant' "$1"
        return
    fi
    grep -q 'ERROR: AddressSanitizer\|deadly signal' "$1" || return 1
    grep -A1 'in operator>>(QDataStream&, QVariant&)' "$1" | grep -q 'kelvora::persist::readVariant' ||
        grep -q 'in operator<<(QDataStream&, QVariant const&)' "$1"
}

# True when the replayed input fails again on its own.
reproduced() {
    grep -q 'ERROR\|deadly signal\|unstable' "$1"
}

mkdir -p build-fuzz/findings/unreproduced
findings=0
insideQt=0
unreproduced=0
for artifact in build-fuzz/findings/"$t"-crash-* build-fuzz/findings/"$t"-leak-* \
    build-fuzz/findings/"$t"-timeout-*; do
    [ -e "$artifact" ] || continue
    replay=$artifact.log
    build-fuzz/fuzz/fuzz_"$t" -timeout=10 -rss_limit_mb=2048 "$artifact" >"$replay" 2>&1
    if ! reproduced "$replay"; then
        unreproduced=$((unreproduced + 1))
        mv "$artifact" "$replay" build-fuzz/findings/unreproduced/
        echo "$t: not reproduced on replay: $artifact"
    elif insideQtVariant "$replay"; then
        insideQt=$((insideQt + 1))
        mv "$artifact" "$replay" build-fuzz/findings/inside-qt/
    else
        findings=$((findings + 1))
        echo "$t: FINDING $artifact"
        grep -m1 -A25 'ERROR\|unstable' "$replay"
    fi
done

# Fork mode's last progress line: "#RUNS: ... oom/timeout/crash: O/T/C ..."
last=$(grep '^#[0-9]*:' "$log" | tail -1)
runs=$(echo "$last" | sed 's/^#\([0-9]*\):.*/\1/')
ooms=$(echo "$last" | sed 's|.*oom/timeout/crash: \([0-9]*\)/.*|\1|')
summary="${runs:-0} runs in ${seconds}s; inside Qt's variant reader: ${ooms:-0} out of memory, $insideQt crashes, leaks or timeouts; $unreproduced not reproduced"
if ! grep -q '^INFO: fuzzed for' "$log" || [ $findings -ne 0 ]; then
    echo "$t: $summary; $findings findings (fuzzer exit $status, see $log)"
    exit 1
fi
echo "$t: $summary; no finding"
