#!/bin/sh
# Installs Release builds the way a user of the library gets them and checks what arrives, for
# each Qt asked for (Qt 5 installs as kelvora and kelvora-tool, Qt 6 as kelvora-qt6 and
# kelvora-tool-qt6), in build-stage-qt5/ and build-stage-qt6/:
# 1. stages `cmake --install` into build-stage-qtN/usr and checks the installed tree (library
#    and its SONAME link, headers that compile one by one and include no internal header, CMake
#    package, pkg-config file, the tool), builds the host in tests/consumer/ against it once
#    with CMake and once with g++ and pkg-config, and runs both;
# 2. makes the Debian package, extracts it with dpkg -x and checks the same tree inside it;
# 3. installs the Debian packages together with dpkg -i, builds the host against each system
#    installation with CMake and with pkg-config, checks that each host links its own library
#    and its own Qt only, runs each installed tool, then removes the packages again.
# usage: scripts/run-consumer.sh [5|6]
#   Without an argument the Qt is KELVORA_QT_MAJOR's, and without that both, Qt 5 first.
set -e
cd "$(dirname "$0")/.."
. scripts/deps.sh
kelvora_usage_if_asked "scripts/$(basename "$0")" "$@"
qts=$(kelvora_qt_majors "$@")
root=$(pwd)
decision=$root/examples/data/tank-level.xml
# The SONAME version, KELVORA_SOVERSION of CMakeLists.txt: the project's major and minor version.
soversion=$(sed -n 's/^project(kelvora VERSION \([0-9]*\.[0-9]*\).*/\1/p' CMakeLists.txt)
[ -n "$soversion" ] || { echo "run-consumer: no project version in CMakeLists.txt" >&2; exit 1; }

fail() {
    echo "run-consumer: $*" >&2
    exit 1
}

# expect PROGRAM LEVEL PRESSURE COLOR: the host prints COLOR for these values.
expect() {
    out=$("$1" "$decision" "$2" "$3") || fail "$1 $2 $3 failed"
    echo "$out" | grep -qx "color: $4" || fail "$1 $2 $3 printed '$out', expected color $4"
}

# check_links PROGRAM LIBDIR: PROGRAM loads this Qt's library from LIBDIR, and Qt $qt but not
# the other Qt or its library.
check_links() {
    libs=$(ldd "$1") || fail "ldd $1 failed"
    loaded=$(echo "$libs" | sed -n "s/^[[:space:]]*lib$name\.so\.$soversion => \([^ ]*\) .*/\1/p")
    if [ -z "$loaded" ] || [ "$(readlink -f "$loaded")" != "$(readlink -f "$2/lib$name.so.$soversion")" ]; then
        fail "$1 loads lib$name.so.$soversion from '$loaded', not from $2"
    fi
    echo "$libs" | grep -q "libQt${qt}Core\.so\.$qt " || fail "$1 does not load Qt $qt"
    ! echo "$libs" | grep -q "libQt${other}Core\|libkelvora$(kelvora_suffix "$other")\.so" ||
        fail "$1 loads Qt $other or its kelvora"
}

# check_tree PREFIX: what an installation of this Qt's build under PREFIX must hold.
check_tree() {
    prefix=$1
    lib=$(find "$prefix/lib" -name "lib$name.so.*.*.*" -type f)
    [ -n "$lib" ] || fail "no versioned lib$name under $prefix/lib"
    libdir=$(dirname "$lib")
    soname=$(readelf -d "$lib" | sed -n 's/.*(SONAME).*\[\(.*\)\]/\1/p')
    [ "$soname" = "lib$name.so.$soversion" ] || fail "$lib has SONAME $soname"
    [ "$(readlink "$libdir/$soname")" = "$(basename "$lib")" ] ||
        fail "$libdir/$soname is not a link to $(basename "$lib")"
    [ "$(readlink "$libdir/lib$name.so")" = "$soname" ] || fail "lib$name.so does not link to $soname"
    readelf -d "$lib" | grep -q "NEEDED.*\[libQt${qt}Core\.so\.$qt\]" || fail "$lib does not need Qt $qt"
    for f in "include/$name/kelvora_export.h" "bin/$tool" \
        "${libdir#"$prefix"/}/cmake/$name/${name}Config.cmake" \
        "${libdir#"$prefix"/}/cmake/$name/${name}ConfigVersion.cmake" \
        "${libdir#"$prefix"/}/cmake/$name/${name}Targets.cmake" \
        "${libdir#"$prefix"/}/pkgconfig/$name.pc"; do
        [ -e "$prefix/$f" ] || fail "$prefix/$f missing"
    done
    sqllib=$(find "$prefix/lib" -name "libkelvora-sql$(kelvora_suffix "$qt").so.*.*.*" -type f)
    [ -n "$sqllib" ] || fail "no versioned libkelvora-sql$(kelvora_suffix "$qt") under $prefix/lib"
    [ -e "$prefix/include/$name/sql/msqldataagent.h" ] || fail "no SQL module headers in include/$name/sql"
    for s in datamodel dataaccess decision curve util; do
        [ -n "$(ls "$prefix/include/$name/$s/"*.h 2>/dev/null)" ] || fail "no headers in include/$name/$s"
    done
    # The Modbus module: it needs only Qt Network, so every build has it.
    [ -n "$(find "$prefix/lib" -name "libkelvora-modbus$(kelvora_suffix "$qt").so.*.*.*" -type f)" ] ||
        fail "no libkelvora-modbus$(kelvora_suffix "$qt") under $prefix/lib"
    for h in mmodbusagent.h mmodbusmap.h mmodbustag.h mmodbustagstatus.h kelvora_modbus_export.h; do
        [ -e "$prefix/include/$name/modbus/$h" ] || fail "include/$name/modbus/$h missing"
    done
    [ -z "$(find "$prefix/include" -name '*_p.h')" ] || fail "internal headers installed"
    ! grep -rn '_p\.h' "$prefix/include/$name" || fail "an installed header includes an internal one"
    PKG_CONFIG_PATH=$libdir/pkgconfig pkg-config --print-requires "$name" | grep -q "^Qt${qt}Core " ||
        fail "$name.pc does not require Qt${qt}Core"
    # Each header alone in a translation unit, with the flags the pkg-config file gives.
    flags=$(PKG_CONFIG_PATH=$libdir/pkgconfig pkg-config --cflags "$name")
    for h in $(cd "$prefix/include/$name" && find . -name '*.h' | sed 's|^\./||' | sort); do
        # A module's headers take the flags of the Qt modules it uses as well.
        case $h in
            model/*) extra=$(pkg-config --cflags "Qt${qt}Gui") ;;
            widgets/*) extra=$(pkg-config --cflags "Qt${qt}Widgets") ;;
            *) extra="" ;;
        esac
        # shellcheck disable=SC2086
        echo "#include <$h>" | g++ -std=c++17 -Wall -Wextra -Wpedantic -Werror -fsyntax-only \
            $flags $extra -x c++ - || fail "$h does not compile on its own"
    done
    # The item model and widgets modules: each library, and its headers beside the core's.
    for module in model widgets alarms history; do
        [ -n "$(find "$prefix/lib" -name "libkelvora-$module$(kelvora_suffix "$qt").so.*.*.*" -type f)" ] ||
            fail "no versioned libkelvora-$module$(kelvora_suffix "$qt") under $prefix/lib"
        [ -f "$prefix/include/$name/$module/kelvora_${module}_export.h" ] ||
            fail "no headers in include/$name/$module"
    done
    echo "run-consumer: $prefix holds $soname, include/$name/, the CMake package $name, $name.pc and $tool"
}

# build_hosts DIR PREFIX_PATH LIBDIR: builds the host into DIR/cmake with CMake (searching
# PREFIX_PATH first, when given) and into DIR/pkg-config with g++ and pkg-config, checks that
# both use this Qt's installation in LIBDIR and runs them.
build_hosts() {
    dir=$1
    rm -rf "$dir"
    cmake -S tests/consumer -B "$dir/cmake" -DCMAKE_BUILD_TYPE=Release -DKELVORA_QT_MAJOR="$qt" \
        ${2:+"-DCMAKE_PREFIX_PATH=$2"} >/dev/null
    found=$(sed -n "s/^${name}_DIR:PATH=//p" "$dir/cmake/CMakeCache.txt")
    [ "$(readlink -f "$found")" = "$(readlink -f "$3/cmake/$name")" ] ||
        fail "the CMake host found $name in '$found', not in $3/cmake/$name"
    cmake --build "$dir/cmake"
    check_links "$dir/cmake/tank-host" "$3"
    expect "$dir/cmake/tank-host" 97 12 '#ff8000'
    expect "$dir/cmake/tank-host" 7 3 none
    [ "$("$dir/cmake/sql-host")" = "sql: 2 fields" ] ||
        fail "the CMake host of find_package($name COMPONENTS sql) did not run"
    mkdir -p "$dir/pkg-config"
    # shellcheck disable=SC2046
    g++ -std=c++17 -Wall -Wextra -Wpedantic -Werror tests/consumer/tankhost.cpp \
        -o "$dir/pkg-config/tank-host" ${2:+"-Wl,-rpath,$3"} \
        $(PKG_CONFIG_PATH=${2:+$3/pkgconfig} pkg-config --cflags --libs "$name")
    check_links "$dir/pkg-config/tank-host" "$3"
    expect "$dir/pkg-config/tank-host" 97 12 '#ff8000'
    expect "$dir/pkg-config/tank-host" 30 0 '#0000ff'
    echo "run-consumer: the Qt $qt host builds against $name with CMake and with pkg-config"
}

# check_tool PROGRAM [LIBDIR]: the tool, loading the library from LIBDIR when given, gives the
# sample decision's color.
check_tool() {
    tool_out=$(env ${2:+"LD_LIBRARY_PATH=$2"} QT_QPA_PLATFORM=offscreen "$1" color "$decision" \
        Level=97 Pressure=12) || fail "$1 failed"
    echo "$tool_out" | grep -qx '#ff8000' || fail "$1 printed '$tool_out'"
}

debs=""
for qt in $qts; do
    kelvora_install_qt "$qt"
    other=$((11 - qt))
    name=kelvora$(kelvora_suffix "$qt")
    tool=kelvora-tool$(kelvora_suffix "$qt")
    work=$root/build-stage-qt$qt
    stage=$work/usr
    echo "run-consumer: Qt $qt in $work/"
    rm -rf "$stage" "$work/deb-root" "$work"/build/*.deb
    cmake -S . -B "$work/build" -DKELVORA_QT_MAJOR="$qt" -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_INSTALL_PREFIX=/usr -DKELVORA_WERROR=ON -DKELVORA_BUILD_TESTS=OFF \
        -DKELVORA_BUILD_BENCHMARKS=OFF >/dev/null
    cmake --build "$work/build" -j"$(nproc)"
    cmake --install "$work/build" --prefix "$stage" >/dev/null
    check_tree "$stage"
    build_hosts "$work/staged-host" "$stage" "$(dirname "$(find "$stage/lib" -name "lib$name.so.$soversion")")"

    (cd "$work/build" && cpack -G DEB >/dev/null)
    deb=$(ls "$work/build/${name}_"*.deb)
    [ "$(dpkg-deb --field "$deb" Package)" = "$name" ] || fail "$deb is not the package $name"
    dpkg-deb --field "$deb" Package Version Depends
    dpkg-deb -x "$deb" "$work/deb-root"
    check_tree "$work/deb-root/usr"
    check_tool "$work/deb-root/usr/bin/$tool" \
        "$(dirname "$(find "$work/deb-root/usr/lib" -name "lib$name.so.$soversion")")"
    echo "run-consumer: $(basename "$deb") holds the library, headers, CMake package, $name.pc and $tool"
    debs="$debs $deb"
done

# The packages together on this system, each host against its own.
# shellcheck disable=SC2086
dpkg -i $debs >/dev/null
for qt in $qts; do
    other=$((11 - qt))
    name=kelvora$(kelvora_suffix "$qt")
    tool=kelvora-tool$(kelvora_suffix "$qt")
    libdir=$(dirname "$(dpkg -L "$name" | grep "/lib$name\.so\.$soversion$")")
    build_hosts "$root/build-stage-qt$qt/system-host" "" "$libdir"
    check_tool "/usr/bin/$tool"
    echo "run-consumer: the package $name is installed from $(dpkg-query -W -f='${Version}' "$name"), $tool runs"
done
echo "run-consumer: installed together:$(for qt in $qts; do printf ' kelvora%s' "$(kelvora_suffix "$qt")"; done)"
# shellcheck disable=SC2046
dpkg -r $(for qt in $qts; do echo "kelvora$(kelvora_suffix "$qt")"; done) >/dev/null
