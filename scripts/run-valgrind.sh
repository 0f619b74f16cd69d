#!/bin/sh
# Runs every test program of build/ under valgrind's memcheck: any memory error or definite
# leak fails the run. Builds first when needed (scripts/run-tests.sh does the full build).
set -e
cd "$(dirname "$0")/.."
. scripts/deps.sh
kelvora_install_missing valgrind
[ -d build ] || cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j"$(nproc)"
export QT_QPA_PLATFORM=offscreen
status=0
for t in $(find build/tests -maxdepth 3 -type f -name 'kelvora_*_tests' -perm -u+x | sort); do
    if valgrind --quiet --error-exitcode=99 --leak-check=full --errors-for-leak-kinds=definite \
        --show-leak-kinds=definite --suppressions=scripts/valgrind.supp "$t" --gtest_brief=1 \
        >"$t.valgrind.log" 2>&1; then
        echo "$(basename "$t"): no memory errors, no definite leaks"
    else
        echo "$(basename "$t"): FAILED (see $t.valgrind.log)"
        tail -n 40 "$t.valgrind.log"
        status=1
    fi
done
exit $status
