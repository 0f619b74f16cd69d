#!/bin/sh
# Installs, with apt-get, the Debian packages that building and testing need and that are
# missing, and reads the Qt a script is run for. Sourced by the other scripts; runs as root on a
# fresh Debian 12 machine.
KELVORA_PACKAGES="cmake make g++ pkg-config libgtest-dev libbenchmark-dev tzdata \
    unicode-data python3 git bzip2 fonts-dejavu-core locales"

# kelvora_install_missing [PACKAGE...]: the common packages and the given ones.
kelvora_install_missing() {
    missing=""
    for p in $KELVORA_PACKAGES "$@"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" ||
            missing="$missing $p"
    done
    if [ -n "$missing" ]; then
        echo "installing:$missing"
        apt-get update -qq
        # shellcheck disable=SC2086
        DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends $missing
    fi
}

# The servers and peers that the module tests run against: a PostgreSQL server started in a
# temporary folder, an X server for real windows, a Modbus peer in another language.
KELVORA_TEST_PEERS="postgresql xvfb xauth python3-pymodbus python3-serial-asyncio"

# kelvora_qt_packages MAJOR: the development packages of Qt MAJOR (5 or 6) that the library,
# its modules, kelvora-tool and the tests build with (the base packages bring Qt SQL, Widgets
# and Test; qt6-base-dev brings the offscreen platform too), and the SQL drivers.
kelvora_qt_packages() {
    case $1 in
    5) echo "qtbase5-dev libqt5svg5-dev libqt5serialbus5-dev libqt5sql5-sqlite libqt5sql5-psql" ;;
    6) echo "qt6-base-dev qt6-svg-dev qt6-serialbus-dev libqt6sql6-sqlite libqt6sql6-psql" ;;
    *) echo "kelvora_qt_packages: Qt major version '$1': give 5 or 6" >&2; return 1 ;;
    esac
}

# kelvora_install_qt MAJOR [PACKAGE...]: the common packages, Qt MAJOR's and the given ones.
kelvora_install_qt() {
    qt_packages=$(kelvora_qt_packages "$1")
    shift
    # shellcheck disable=SC2086
    kelvora_install_missing $qt_packages "$@"
}

# kelvora_qt_majors [MAJOR]: the Qt major versions a script runs for, one a line: MAJOR, else
# the KELVORA_QT_MAJOR environment variable, else both (5, then 6).
kelvora_qt_majors() {
    if [ $# -gt 1 ]; then
        echo "one Qt major version at most (5 or 6), not '$*'" >&2
        return 1
    fi
    qts=${1:-${KELVORA_QT_MAJOR:-5 6}}
    for q in $qts; do
        case $q in
        5 | 6) echo "$q" ;;
        *) echo "Qt major version '$q': give 5 or 6" >&2; return 1 ;;
        esac
    done
}

# kelvora_suffix MAJOR: what the installed names of a Qt MAJOR build add to the Qt 5 names.
kelvora_suffix() {
    if [ "$1" = 6 ]; then echo -qt6; fi
}

# kelvora_usage_if_asked SCRIPT [ARG...]: with --help or -h as the first ARG, prints the comment
# at the top of SCRIPT (its usage) and ends the script.
kelvora_usage_if_asked() {
    script=$1
    shift
    case ${1:-} in
    --help | -h)
        sed -n '2,/^[^#]/s/^# \{0,1\}//p' "$script"
        exit 0
        ;;
    esac
}

# Compiles the Arabic locale that the time-conversion tests run under, when it is missing.
kelvora_provide_test_locale() {
    locale -a 2>/dev/null | grep -qx 'ar_EG.utf8' || localedef -i ar_EG -f UTF-8 ar_EG.UTF-8
}
