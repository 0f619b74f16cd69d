#!/bin/sh
# Runs a program with one of its inputs replaced by a file it must refuse, made in a fresh
# directory: a FIFO that no one writes, /dev/zero, or a (sparse) file of 65 MiB, beyond the
# default input size limit. The program's arguments name the input as @ and the directory as
# @DIR@.
#   withinput.sh DIR fifo|zero|big PROGRAM [ARG...]
# Exits with the program's exit code, or 125 when the input cannot be made.
dir=$1
kind=$2
shift 2
rm -rf "$dir" && mkdir -p "$dir" || exit 125
case $kind in
fifo) input=$dir/input && mkfifo "$input" || exit 125 ;;
zero) input=/dev/zero ;;
big) input=$dir/input && truncate -s 65M "$input" || exit 125 ;;
*) echo "withinput.sh: unknown input kind '$kind'" >&2 && exit 125 ;;
esac
n=$#
while [ "$n" -gt 0 ]; do
    case $1 in
    @) set -- "$@" "$input" ;;
    *@DIR@*) set -- "$@" "$(printf '%s' "$1" | sed "s|@DIR@|$dir|g")" ;;
    *) set -- "$@" "$1" ;;
    esac
    shift
    n=$((n - 1))
done
exec "$@"
