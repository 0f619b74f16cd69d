#!/bin/sh
# Builds the libFuzzer targets with clang (AddressSanitizer and UndefinedBehaviorSanitizer on)
# and runs each over its committed corpus in fuzz/corpus/<target>/. New inputs go to a
# scratch directory; findings are written to build-fuzz/findings/.
# usage: scripts/run-fuzz.sh [SECONDS [TARGET...]]   (default 20 seconds, every target)
#        scripts/run-fuzz.sh --corpus   writes fuzz/corpus/ again with the corpus generator
#                                       (fuzz_make_corpus) from the samples and the tests'
#                                       hand-written records, then stops; commit what changed
set -e
cd "$(dirname "$0")/.."
. scripts/deps.sh
kelvora_install_missing clang libclang-rt-14-dev
CC=clang CXX=clang++ cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DKELVORA_BUILD_FUZZERS=ON -DKELVORA_SANITIZE=ON -DKELVORA_WERROR=ON \
    -DKELVORA_BUILD_TESTS=OFF -DKELVORA_BUILD_EXAMPLES=OFF -DKELVORA_BUILD_TOOLS=OFF >/dev/null
cmake --build build-fuzz -j"$(nproc)"

mode=fuzz
if [ "$1" = --corpus ]; then
    mode=corpus
fi
seconds=${1:-20}
[ $# -gt 0 ] && shift
targets=${*:-$(ls fuzz/corpus)}
mkdir -p build-fuzz/findings build-fuzz/logs
export ASAN_OPTIONS="halt_on_error=1:detect_leaks=1:fast_unwind_on_malloc=0"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
export LSAN_OPTIONS="suppressions=$(pwd)/scripts/lsan.supp:print_suppressions=0"
export QT_QPA_PLATFORM=offscreen
if [ "$mode" = corpus ]; then
    build-fuzz/fuzz/fuzz_make_corpus fuzz/corpus
    exit
fi
# As many targets at once as there are cores; the run fails when any target has a finding.
printf '%s\n' $targets | xargs -P "$(nproc)" -n 1 scripts/fuzz-target.sh "$seconds"
