#!/bin/sh
# Runs every test program of build-qt5/ or build-qt6/ under valgrind's memcheck: any memory
# error or definite leak fails the run. Builds first when needed (scripts/run-tests.sh does the
# full build).
# usage: scripts/run-valgrind.sh [5|6]
#   Without an argument the Qt is KELVORA_QT_MAJOR's, and without that both, Qt 5 first.
set -e
cd "$(dirname "$0")/.."
. scripts/deps.sh
kelvora_usage_if_asked "scripts/$(basename "$0")" "$@"
qts=$(kelvora_qt_majors "$@")
export QT_QPA_PLATFORM=offscreen
status=0
for qt in $qts; do
    kelvora_install_qt "$qt" valgrind
    build=build-qt$qt
    [ -d "$build" ] || cmake -S . -B "$build" -DKELVORA_QT_MAJOR="$qt" \
        -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
    cmake --build "$build" -j"$(nproc)"
    for t in $(find "$build/tests" -maxdepth 3 -type f -name 'kelvora_*_tests' -perm -u+x | sort); do
        # Programs that show windows run on a display of their own.
        case $t in
            *_display_tests) display=tests/support/xvfb-run.sh ;;
            *) display="" ;;
        esac
        if $display valgrind --quiet --error-exitcode=99 --leak-check=full --errors-for-leak-kinds=definite \
            --show-leak-kinds=definite --suppressions=scripts/valgrind.supp "$t" --gtest_brief=1 \
            >"$t.valgrind.log" 2>&1; then
            echo "$t: no memory errors, no definite leaks"
        else
            echo "$t: FAILED (see $t.valgrind.log)"
            tail -n 40 "$t.valgrind.log"
            status=1
        fi
    done
done
exit $status
