#!/bin/sh
# Builds the libFuzzer targets with clang (AddressSanitizer and UndefinedBehaviorSanitizer on)
# for each Qt asked for, in build-fuzz-qt5/ and build-fuzz-qt6/, and runs each over its
# committed corpus in fuzz/corpus/<target>/. New inputs go to a scratch directory; findings
# are written to build-fuzz-qtN/findings/.
# usage: scripts/run-fuzz.sh [--qt 5|6] [SECONDS|--replay [TARGET...]]
#          SECONDS of fuzzing for each target (default 20); --replay runs each input of the
#          corpus once instead; every target unless some are named
#        scripts/run-fuzz.sh [--qt 5|6] --corpus
#          writes fuzz/corpus/ again with the corpus generator (fuzz_make_corpus) from the
#          samples and the tests' hand-written records, with the first Qt asked for, then
#          stops; commit what changed
#   The Qt is --qt's, else KELVORA_QT_MAJOR's, else both, Qt 5 first.
set -e
cd "$(dirname "$0")/.."
. scripts/deps.sh
kelvora_usage_if_asked "scripts/$(basename "$0")" "$@"
qt_arg=""
if [ "${1:-}" = --qt ]; then
    [ $# -ge 2 ] || { echo "run-fuzz: --qt needs 5 or 6" >&2; exit 2; }
    qt_arg=$2
    shift 2
fi
qts=$(kelvora_qt_majors ${qt_arg:+"$qt_arg"})
mode=fuzz
seconds=20
case ${1:-} in
--corpus) mode=corpus ;;
--replay) seconds=replay ;;
"") ;;
*[!0-9]*) echo "run-fuzz: '$1' is no number of seconds (see --help)" >&2; exit 2 ;;
*) seconds=$1 ;;
esac
[ $# -gt 0 ] && shift
targets=${*:-$(ls fuzz/corpus)}
if [ "$mode" = corpus ]; then
    qts=$(echo "$qts" | head -n 1)
fi
export ASAN_OPTIONS="halt_on_error=1:detect_leaks=1:fast_unwind_on_malloc=0"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
export LSAN_OPTIONS="suppressions=$(pwd)/scripts/lsan.supp:print_suppressions=0"
export QT_QPA_PLATFORM=offscreen
for qt in $qts; do
    kelvora_install_qt "$qt" clang libclang-rt-14-dev
    build=build-fuzz-qt$qt
    echo "run-fuzz: Qt $qt in $build/"
    CC=clang CXX=clang++ cmake -S . -B "$build" -DKELVORA_QT_MAJOR="$qt" \
        -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKELVORA_BUILD_FUZZERS=ON -DKELVORA_SANITIZE=ON \
        -DKELVORA_WERROR=ON -DKELVORA_BUILD_TESTS=OFF -DKELVORA_BUILD_EXAMPLES=OFF \
        -DKELVORA_BUILD_TOOLS=OFF >/dev/null
    cmake --build "$build" -j"$(nproc)" --target kelvora_fuzzers
    if [ "$mode" = corpus ]; then
        "$build/fuzz/fuzz_make_corpus" fuzz/corpus
        exit
    fi
    mkdir -p "$build/findings" "$build/logs"
    # As many targets at once as there are cores; the run fails when any target has a finding.
    # shellcheck disable=SC2086
    printf '%s\n' $targets | xargs -P "$(nproc)" -n 1 scripts/fuzz-target.sh "$build" "$seconds"
done
