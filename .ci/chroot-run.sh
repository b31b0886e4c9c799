#!/bin/sh
# The runner through which CI's checks run the end-to-end cases (tests/e2e/posix.sh, as
# MATRIX_MAX_RUNNER) on a program in a root of its own: PROGRAM, a path under ROOT, runs
# chrooted in ROOT, as root, with a login's bare environment and nothing of the root's but its
# shell; another machine's program runs there through its binfmt_misc handler. Its status is
# the program's.
#
# usage: chroot-run.sh ROOT PROGRAM [ARG...]
set -eu
if [ $# -lt 2 ]; then
	echo 'usage: chroot-run.sh ROOT PROGRAM [ARG...]' >&2
	exit 2
fi
root=$1
program=$2
shift 2
case $program in
"$root"/*) ;;
*)
	echo "chroot-run.sh: $program is not in $root" >&2
	exit 2
	;;
esac
exec env -i HOME=/root PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
	chroot "$root" "${program#"$root"}" "$@"
