#!/bin/sh
# Builds the library and its command-line tool, then runs the example.
set -e
cd "$(dirname "$0")/.."
. scripts/deps.sh
kelvora_install_missing
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j"$(nproc)" --target kelvora-tool
build/tools/kelvora-tool/kelvora-tool color examples/data/tank-level.xml Level=97 Pressure=12
