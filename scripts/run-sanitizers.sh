#!/bin/sh
# Builds the tests with AddressSanitizer and UndefinedBehaviorSanitizer and runs them, for each
# Qt asked for: Qt 5 in build-asan-qt5/, Qt 6 in build-asan-qt6/; any finding stops the test
# that made it.
# usage: scripts/run-sanitizers.sh [5|6]
#   Without an argument the Qt is KELVORA_QT_MAJOR's, and without that both, Qt 5 first.
set -e
cd "$(dirname "$0")/.."
. scripts/deps.sh
kelvora_usage_if_asked "scripts/$(basename "$0")" "$@"
qts=$(kelvora_qt_majors "$@")
# Allocation stacks are unwound the fast way, through frame pointers, which makes the tests
# several times faster; the tests labelled full-stacks load libraries (Qt's X11 platform, Qt
# SerialBus) whose leaks are suppressed by the library's name, which only the full unwinding
# shows, so they run on their own with it.
asan="halt_on_error=1:detect_leaks=1:abort_on_error=0"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
export LSAN_OPTIONS="suppressions=$(pwd)/scripts/lsan.supp:print_suppressions=0"
for qt in $qts; do
    # shellcheck disable=SC2086
    kelvora_install_qt "$qt" $KELVORA_TEST_PEERS
    kelvora_provide_test_locale
    echo "run-sanitizers: Qt $qt in build-asan-qt$qt/"
    cmake -S . -B "build-asan-qt$qt" -DKELVORA_QT_MAJOR="$qt" -DCMAKE_BUILD_TYPE=Debug \
        -DKELVORA_WERROR=ON -DKELVORA_SANITIZE=ON -DKELVORA_BUILD_BENCHMARKS=OFF >/dev/null
    cmake --build "build-asan-qt$qt" -j"$(nproc)"
    ASAN_OPTIONS="$asan:fast_unwind_on_malloc=1" QT_QPA_PLATFORM=offscreen \
        ctest --test-dir "build-asan-qt$qt" --output-on-failure -j"$(nproc)" -LE full-stacks
    ASAN_OPTIONS="$asan:fast_unwind_on_malloc=0" QT_QPA_PLATFORM=offscreen \
        ctest --test-dir "build-asan-qt$qt" --output-on-failure -j"$(nproc)" -L full-stacks
done
