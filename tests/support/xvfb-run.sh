#!/bin/sh
# Runs a command on an X display of its own: starts Xvfb on a free display (Xvfb picks it and
# says which through -displayfd, so builds that test at the same time never share one), runs
# the command with DISPLAY set and Qt on its xcb platform, stops Xvfb and exits with the
# command's exit code. When Xvfb cannot start, exits with 1: a test that needs a display fails
# without one.
# usage: tests/support/xvfb-run.sh COMMAND [ARG...]
set -u
if [ $# -eq 0 ] || [ "$1" = "--help" ]; then
    echo "usage: $0 COMMAND [ARG...]"
    [ $# -gt 0 ]
    exit $?
fi
fail() {
    echo "xvfb-run: $*" >&2
    exit 1
}
command -v Xvfb >/dev/null 2>&1 || fail "Xvfb is not installed (Debian package xvfb)"
dir=$(mktemp -d "${TMPDIR:-/tmp}/kelvora-xvfb.XXXXXX") || fail "cannot make a temporary directory"
mkfifo "$dir/display" || fail "cannot make a pipe in $dir"
Xvfb -displayfd 3 -nolisten tcp -noreset -screen 0 1280x1024x24 3>"$dir/display" \
    >"$dir/xvfb.log" 2>&1 &
xvfb=$!
stop() {
    kill "$xvfb" 2>/dev/null && wait "$xvfb" 2>/dev/null
    rm -rf "$dir"
}
trap stop EXIT
trap 'exit 1' INT TERM
# The read ends when Xvfb has written the display number, or when it exits without one.
read -r display <"$dir/display"
if [ -z "${display:-}" ]; then
    cat "$dir/xvfb.log" >&2
    fail "Xvfb did not start"
fi
DISPLAY=:$display QT_QPA_PLATFORM=xcb "$@"
status=$?
exit $status
