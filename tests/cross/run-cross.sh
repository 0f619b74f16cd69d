#!/bin/sh
# Files written by one build of kelvora-tool are read by another build and written again to
# the same bytes and the same XML, both ways. Given the tools of a Qt 5 and a Qt 6 build:
#
#   tests/cross/run-cross.sh build-qt5/tools/kelvora-tool/kelvora-tool \
#       build-qt6/tools/kelvora-tool/kelvora-tool-qt6 [WORK-DIR]
#
# The samples: the stream and XML files of examples/data, the fuzz corpus's data type, and the
# data set that `kelvora-tool demo` writes, one of each persisted kind; every other persisted
# class is saved inside one of them. For each sample and each order (A, B) of the two tools:
# A writes the sample in both forms (stream at Qt 4.8's version, and XML); B reads A's stream
# and writes it as XML, which must be A's XML byte for byte; B reads A's XML and writes it as a
# stream, which must be A's stream byte for byte; and B's `dump --stream` of A's stream prints
# A's XML. The data set that demo writes must also be the same from both. Every run of a tool must exit with 0. Exits with 0 when all hold, 1 when one does
# not, 2 on bad arguments.
set -u

if [ $# -lt 2 ] || [ $# -gt 3 ]; then
    echo "usage: $0 KELVORA-TOOL-A KELVORA-TOOL-B [WORK-DIR]" >&2
    exit 2
fi
for tool in "$1" "$2"; do
    if [ ! -x "$tool" ]; then
        echo "$0: '$tool' is not an executable" >&2
        exit 2
    fi
done
tool_a=$1
tool_b=$2
source_dir=$(cd "$(dirname "$0")/../.." && pwd)
data=$source_dir/examples/data
if [ $# -eq 3 ]; then
    work=$3
    mkdir -p "$work" || exit 2
else
    work=$(mktemp -d) || exit 2
    trap 'rm -rf "$work"' EXIT
fi
# Fonts and pictures need a GUI application; no display is needed.
export QT_QPA_PLATFORM=offscreen

failures=0
checks=0

fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

# run WHAT TOOL ARGS...: runs a tool; false, with a message, unless it exits with 0. Its
# standard output is left in $work/last.out. (sh has no local variables: each function here
# names its own.)
run() {
    run_what=$1
    shift
    "$@" >"$work/last.out" 2>"$work/last.err"
    run_rc=$?
    if [ $run_rc -ne 0 ]; then
        fail "$run_what: '$*' exited with $run_rc: $(cat "$work/last.err")"
        return 1
    fi
    return 0
}

same() {
    checks=$((checks + 1))
    if ! cmp -s "$2" "$3"; then
        fail "$1: $2 and $3 differ"
        return 1
    fi
    return 0
}

# cross NAME KIND FORM FILE: FILE, a saved KIND in FORM (stream or xml), through both orders.
cross() {
    name=$1
    kind=$2
    form=$3
    file=$4
    for order in ab ba; do
        if [ $order = ab ]; then
            writer=$tool_a reader=$tool_b
        else
            writer=$tool_b reader=$tool_a
        fi
        w=$work/$name-$order
        # The writer's own forms of the sample: the stream and the XML it gives again.
        if [ "$form" = stream ]; then
            run "$name $order" "$writer" convert --to-xml "$kind" "$file" "$w-first.xml" ||
                continue
            run "$name $order" "$writer" convert --to-stream "$kind" "$w-first.xml" "$w.bin" ||
                continue
        else
            run "$name $order" "$writer" convert --to-stream "$kind" "$file" "$w.bin" ||
                continue
        fi
        run "$name $order" "$writer" convert --to-xml "$kind" "$w.bin" "$w.xml" || continue
        # The reader: its XML of the writer's stream, its stream of the writer's XML.
        if run "$name $order" "$reader" convert --to-xml "$kind" "$w.bin" "$w-read.xml"; then
            same "$name $order: XML of the other build's stream" "$w.xml" "$w-read.xml"
        fi
        if run "$name $order" "$reader" convert --to-stream "$kind" "$w.xml" "$w-read.bin"; then
            same "$name $order: stream of the other build's XML" "$w.bin" "$w-read.bin"
        fi
        if run "$name $order" "$reader" dump --stream "$kind" "$w.bin"; then
            same "$name $order: dump --stream of the other build's stream" "$w.xml" \
                "$work/last.out"
        fi
    done
}

# The data set that demo writes: its output up to the closing element.
for order in a b; do
    eval tool=\$tool_$order
    if run "demo $order" "$tool" demo; then
        sed -n '1,/^<\/DataSet>$/p' "$work/last.out" >"$work/demo-$order.xml"
    fi
done
same "demo: the data set each build writes" "$work/demo-a.xml" "$work/demo-b.xml"

cross trend-bin curvegroup stream "$data/trend.bin"
cross trend-xml curvegroup xml "$data/trend.xml"
cross tank-level-dat colordecision stream "$data/tank-level.dat"
cross tank-level-xml colordecision xml "$data/tank-level.xml"
cross datatype-xml datatype xml "$source_dir/fuzz/corpus/datatype_xml/tank"
if [ -s "$work/demo-a.xml" ]; then
    cross demo-a dataset xml "$work/demo-a.xml"
fi
if [ -s "$work/demo-b.xml" ]; then
    cross demo-b dataset xml "$work/demo-b.xml"
fi

if [ $failures -ne 0 ]; then
    echo "cross test: $failures of the checks failed ($checks comparisons)" >&2
    exit 1
fi
echo "cross test: $checks comparisons, all identical"
exit 0
