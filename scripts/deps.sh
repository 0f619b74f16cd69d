#!/bin/sh
# Installs, with apt-get, the Debian packages that building and testing need and that are
# missing. Sourced by the other scripts; runs as root on a fresh Debian 12 machine.
KELVORA_PACKAGES="cmake make g++ pkg-config qtbase5-dev libqt5svg5-dev libgtest-dev libbenchmark-dev tzdata \
    unicode-data python3 bzip2 fonts-dejavu-core locales"

kelvora_install_missing() {
    missing=""
    for p in $KELVORA_PACKAGES "$@"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" ||
            missing="$missing $p"
    done
    if [ -n "$missing" ]; then
        echo "installing:$missing"
        apt-get update -qq
        DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends $missing
    fi
}

# Compiles the Arabic locale that the time-conversion tests run under, when it is missing.
kelvora_provide_test_locale() {
    locale -a 2>/dev/null | grep -qx 'ar_EG.utf8' || localedef -i ar_EG -f UTF-8 ar_EG.UTF-8
}
