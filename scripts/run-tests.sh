#!/bin/sh
# Builds the library, tests, examples and benchmarks with warnings as errors and runs every
# test, for each Qt asked for: Qt 5 in build-qt5/, Qt 6 in build-qt6/. With Qt 6 it builds the
# library once more with KELVORA_VARIANT_PUBLIC_API, in build-qt6-public/, and runs the
# decision tests on it: only those, as nothing else reads variants differently there.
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
    if [ "$qt" = 6 ]; then
        echo "run-tests: Qt 6, variants read through Qt's public interface, in build-qt6-public/"
        cmake -S . -B build-qt6-public -DKELVORA_QT_MAJOR=6 -DCMAKE_BUILD_TYPE=RelWithDebInfo \
            -DKELVORA_WERROR=ON -DKELVORA_VARIANT_PUBLIC_API=ON -DKELVORA_BUILD_EXAMPLES=OFF \
            -DKELVORA_BUILD_TOOLS=OFF -DKELVORA_INSTALL=OFF >/dev/null
        cmake --build build-qt6-public -j"$(nproc)" --target kelvora_decision_tests
        QT_QPA_PLATFORM=offscreen build-qt6-public/tests/decision/kelvora_decision_tests
    fi
done
