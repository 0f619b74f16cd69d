#!/bin/sh
# Builds the library and its command-line tool, then runs the example, for each Qt asked for:
# Qt 5 in build-qt5/ (tool kelvora-tool), Qt 6 in build-qt6/ (tool kelvora-tool-qt6).
# usage: scripts/run-example.sh [5|6]
#   Without an argument the Qt is KELVORA_QT_MAJOR's, and without that both, Qt 5 first.
set -e
cd "$(dirname "$0")/.."
. scripts/deps.sh
kelvora_usage_if_asked "scripts/$(basename "$0")" "$@"
qts=$(kelvora_qt_majors "$@")
for qt in $qts; do
    kelvora_install_qt "$qt"
    echo "run-example: Qt $qt"
    cmake -S . -B "build-qt$qt" -DKELVORA_QT_MAJOR="$qt" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
    cmake --build "build-qt$qt" -j"$(nproc)" --target kelvora-tool
    "build-qt$qt/tools/kelvora-tool/kelvora-tool$(kelvora_suffix "$qt")" color \
        examples/data/tank-level.xml Level=97 Pressure=12
done
