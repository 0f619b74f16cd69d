#!/bin/sh
# Static checks of the tracked sources; fails on the first check that finds something.
#
# 1. The layout: no include from the core or a module into tools/, none from the core into a
#    module, no folders that include each other in a loop (scripts/check-layout.py).
# 2. clang-format --dry-run --Werror over every tracked C++ file, with the style of
#    .clang-format (generated tables turn formatting off inside themselves).
# 3. cppcheck over the library, its modules, the example programs and tools, the benchmarks,
#    the fuzz targets and the guides' examples. The tests are left out: cppcheck does not follow how
#    googletest's parameter tables and fixtures are used and reports their members as unused.
#    Two checks are off for every file: useStlAlgorithm (a plain loop is no defect) and
#    constParameterCallback (the benchmark functions have the signature the framework gives).
#    A finding that is the intended design carries a `// cppcheck-suppress ID` marker on the
#    line before it, with the reason above.
set -e
cd "$(dirname "$0")/.."
. scripts/deps.sh
kelvora_install_missing clang-format cppcheck

python3 scripts/check-layout.py

git ls-files '*.h' '*.cpp' | xargs clang-format --dry-run --Werror
echo "run-checks: clang-format finds every tracked C++ file formatted"

dirs=""
for d in src modules examples tools bench fuzz docs/examples; do
    [ -d "$d" ] && dirs="$dirs $d"
done
# The library's and the modules' include roots and every directory that holds a header, so
# that local includes resolve; the export macros expand to nothing.
includes="-I src -I modules $(git ls-files '*.h' | xargs -n 1 dirname | sort -u | sed 's/^/-I /')"
# shellcheck disable=SC2086
cppcheck --quiet --error-exitcode=1 --inline-suppr --std=c++17 --language=c++ --library=qt \
    --library=scripts/cppcheck-kelvora.cfg \
    --enable=warning,style,performance,portability -j "$(nproc)" \
    --suppress=useStlAlgorithm --suppress=constParameterCallback \
    -D KELVORA_EXPORT= -D KELVORA_SQL_EXPORT= -D KELVORA_MODBUS_EXPORT= \
    -D KELVORA_MODEL_EXPORT= -D KELVORA_WIDGETS_EXPORT= -D KELVORA_ALARMS_EXPORT= -D KELVORA_HISTORY_EXPORT= $includes $dirs
echo "run-checks: cppcheck finds nothing in$dirs"
