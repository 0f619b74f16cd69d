#!/bin/sh
# Takes the pictures of the panel that the documentation shows, on a virtual display of its
# own: the whole panel with its standing alarms (panel.png) and the alarm list alone
# (alarm-list.png), in DIR. The test suite runs it into the build tree; the pictures in
# docs/images/ are made with
#   scripts/panel-screenshots.sh build-qt5/examples/panel/kelvora-panel docs/images
# usage: scripts/panel-screenshots.sh PANEL DIR
set -u
if [ $# -ne 2 ] || [ "$1" = "--help" ]; then
    echo "usage: $0 PANEL DIR"
    [ $# -eq 1 ] && [ "$1" = "--help" ]
    exit $?
fi
panel=$1
dir=$2
here=$(dirname "$0")
[ -d "$dir" ] || { echo "panel-screenshots: no directory '$dir'" >&2; exit 1; }
sh "$here/../tests/support/xvfb-run.sh" "$panel" --screenshot "$dir/panel.png" \
    --list-screenshot "$dir/alarm-list.png" || exit 1
for picture in panel.png alarm-list.png; do
    [ -s "$dir/$picture" ] || { echo "panel-screenshots: '$dir/$picture' is missing" >&2; exit 1; }
    echo "panel-screenshots: wrote $dir/$picture"
done
