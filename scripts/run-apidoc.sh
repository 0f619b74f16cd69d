#!/bin/sh
# Builds the API reference from the comments of the public headers (docs/Doxyfile) into
# build-apidoc/html/; fails on any Doxygen warning, a public member without a comment
# included. The start page is build-apidoc/html/index.html.
set -e
cd "$(dirname "$0")/.."
. scripts/deps.sh
kelvora_install_missing doxygen
KELVORA_VERSION=$(sed -n 's/^project(kelvora VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
export KELVORA_VERSION
rm -rf build-apidoc
doxygen docs/Doxyfile
echo "run-apidoc: build-apidoc/html/index.html, no warnings"
