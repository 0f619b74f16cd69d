#!/bin/sh
# Builds the library, tests, examples and benchmarks with warnings as errors and runs every
# test, for each Qt asked for: Qt 5 in build-qt5/, Qt 6 in build-qt6/.
# usage: scripts/run-tests.sh [5|6]
#   Without an argument the Qt is KELVORA_QT_MAJOR's, and without that both, Qt 5 first.
set -e
cd "$(dirname "$0")/.."
. scripts/deps.sh
kelvora_usage_if_asked "scripts/$(basename "$0")" "$@"
qts=$(kelvora_qt_majors "$@")
for qt in $qts; do
    # shellcheck disable=SC2086
    kelvora_install_qt "$qt" $KELVORA_TEST_PEERS
    kelvora_provide_test_locale
    echo "run-tests: Qt $qt in build-qt$qt/"
    cmake -S . -B "build-qt$qt" -DKELVORA_QT_MAJOR="$qt" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DKELVORA_WERROR=ON -DKELVORA_BUILD_BENCHMARKS=ON >/dev/null
    cmake --build "build-qt$qt" -j"$(nproc)"
    QT_QPA_PLATFORM=offscreen ctest --test-dir "build-qt$qt" --output-on-failure -j"$(nproc)"
done
