#!/bin/sh
# Installs a Release build the way a user of the library gets it and checks what arrives:
# stages `cmake --install` into build-stage/usr, checks the installed tree (library and its
# SONAME link, headers that compile one by one and include no internal header, CMake package,
# pkg-config file, kelvora-tool), builds the host in tests/consumer/ against it once with
# CMake and once with g++ and pkg-config, and runs both. Then makes the Debian package,
# extracts it with dpkg -x and checks the same tree inside it.
set -e
cd "$(dirname "$0")/.."
. scripts/deps.sh
kelvora_install_missing
root=$(pwd)
work=$root/build-stage
stage=$work/usr
decision=$root/examples/data/tank-level.xml

fail() {
    echo "run-consumer: $*" >&2
    exit 1
}

# expect PROGRAM LEVEL PRESSURE COLOR: the host prints COLOR for these values.
expect() {
    out=$("$1" "$decision" "$2" "$3") || fail "$1 $2 $3 failed"
    echo "$out" | grep -qx "color: $4" || fail "$1 $2 $3 printed '$out', expected color $4"
}

# check_tree PREFIX: what an installation under PREFIX must hold.
check_tree() {
    prefix=$1
    lib=$(find "$prefix/lib" -name 'libkelvora.so.*.*.*' -type f)
    [ -n "$lib" ] || fail "no versioned library under $prefix/lib"
    libdir=$(dirname "$lib")
    soname=$(readelf -d "$lib" | sed -n 's/.*(SONAME).*\[\(.*\)\]/\1/p')
    [ "$(readlink "$libdir/$soname")" = "$(basename "$lib")" ] ||
        fail "$libdir/$soname is not a link to $(basename "$lib")"
    [ "$(readlink "$libdir/libkelvora.so")" = "$soname" ] || fail "libkelvora.so does not link to $soname"
    for f in include/kelvora/kelvora_export.h bin/kelvora-tool \
        "${libdir#"$prefix"/}/cmake/kelvora/kelvoraConfig.cmake" \
        "${libdir#"$prefix"/}/cmake/kelvora/kelvoraConfigVersion.cmake" \
        "${libdir#"$prefix"/}/cmake/kelvora/kelvoraTargets.cmake" \
        "${libdir#"$prefix"/}/pkgconfig/kelvora.pc"; do
        [ -e "$prefix/$f" ] || fail "$prefix/$f missing"
    done
    for s in datamodel dataaccess decision curve util; do
        [ -n "$(ls "$prefix/include/kelvora/$s/"*.h 2>/dev/null)" ] || fail "no headers in include/kelvora/$s"
    done
    [ -z "$(find "$prefix/include" -name '*_p.h')" ] || fail "internal headers installed"
    ! grep -rn '_p\.h' "$prefix/include/kelvora" || fail "an installed header includes an internal one"
    # Each header alone in a translation unit, with the flags the pkg-config file gives.
    flags=$(PKG_CONFIG_PATH=$libdir/pkgconfig pkg-config --cflags kelvora)
    for h in $(cd "$prefix/include/kelvora" && find . -name '*.h' | sed 's|^\./||' | sort); do
        echo "#include <$h>" | g++ -std=c++17 -Wall -Wextra -Wpedantic -Werror -fsyntax-only \
            $flags -x c++ - || fail "$h does not compile on its own"
    done
    echo "run-consumer: $prefix holds the library ($soname), headers, CMake package, kelvora.pc and kelvora-tool"
}

rm -rf "$stage" "$work/consumer-cmake" "$work/consumer-pc" "$work/deb-root" "$work"/build/*.deb
cmake -S . -B "$work/build" -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr \
    -DKELVORA_WERROR=ON -DKELVORA_BUILD_TESTS=OFF -DKELVORA_BUILD_BENCHMARKS=OFF >/dev/null
cmake --build "$work/build" -j"$(nproc)"
cmake --install "$work/build" --prefix "$stage" >/dev/null
check_tree "$stage"
libdir=$(dirname "$(find "$stage/lib" -name 'libkelvora.so.*.*.*')")

# The host built with CMake: find_package(kelvora) and kelvora::kelvora.
cmake -S tests/consumer -B "$work/consumer-cmake" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_PREFIX_PATH="$stage" >/dev/null
grep -q "^kelvora_DIR:PATH=$libdir/cmake/kelvora$" "$work/consumer-cmake/CMakeCache.txt" ||
    fail "the CMake host did not find the staged package"
cmake --build "$work/consumer-cmake"
expect "$work/consumer-cmake/tank-host" 97 12 '#ff8000'
expect "$work/consumer-cmake/tank-host" 7 3 none

# The host built with g++ and pkg-config alone.
mkdir -p "$work/consumer-pc"
g++ -std=c++17 -Wall -Wextra -Wpedantic -Werror tests/consumer/tankhost.cpp \
    -o "$work/consumer-pc/tank-host" -Wl,-rpath,"$libdir" \
    $(PKG_CONFIG_PATH=$libdir/pkgconfig pkg-config --cflags --libs kelvora)
expect "$work/consumer-pc/tank-host" 97 12 '#ff8000'
expect "$work/consumer-pc/tank-host" 30 0 '#0000ff'
echo "run-consumer: the host builds with CMake and with pkg-config, and prints the expected colors"

# The Debian package, extracted into a scratch root.
(cd "$work/build" && cpack -G DEB >/dev/null)
deb=$(ls "$work"/build/kelvora_*.deb)
dpkg-deb --field "$deb" Package Version Depends
dpkg-deb -x "$deb" "$work/deb-root"
check_tree "$work/deb-root/usr"
tool_out=$(LD_LIBRARY_PATH=$(dirname "$(find "$work/deb-root/usr/lib" -name 'libkelvora.so.*.*.*')") \
    QT_QPA_PLATFORM=offscreen "$work/deb-root/usr/bin/kelvora-tool" color "$decision" Level=97 Pressure=12)
echo "$tool_out" | grep -qx '#ff8000' || fail "the packaged kelvora-tool printed '$tool_out'"
echo "run-consumer: $(basename "$deb") holds the library, headers, CMake package, kelvora.pc and kelvora-tool"
