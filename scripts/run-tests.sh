#!/bin/sh
# Builds the library, tests, examples and benchmarks with warnings as errors and runs every test.
set -e
cd "$(dirname "$0")/.."
. scripts/deps.sh
kelvora_install_missing
kelvora_provide_test_locale
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKELVORA_WERROR=ON \
    -DKELVORA_BUILD_BENCHMARKS=ON >/dev/null
cmake --build build -j"$(nproc)"
QT_QPA_PLATFORM=offscreen ctest --test-dir build --output-on-failure -j"$(nproc)"
