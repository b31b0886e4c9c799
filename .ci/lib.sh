# shellcheck shell=bash
# Shared by CI's checks and its fresh-machine run: failure reporting, clones, the README's
# blocks. Sourced from the top of the repository, by bash.
#
# A check is a script .ci/checks/NAME; .ci/run runs it as its own bash process, and its exit
# status alone decides. Sourcing this file turns on -e, -u, pipefail and errtrace for it, and a
# failure, whether through fail or through a command that fails, prints one line:
#   FAILED: NAME: why
set -Eeuo pipefail
check=${check:-$(basename "$0")}
source=$(git rev-parse --show-toplevel)

fail() {
	printf 'FAILED: %s: %s\n' "$check" "$*" >&2
	exit 1
}
trap 'printf "FAILED: %s: \"%s\" exited %d\n" "$check" "$BASH_COMMAND" "$?" >&2' ERR

# need LANE...: what tools/setup.sh installs for these lanes, installed where missing.
need() {
	bash "$source/tools/setup.sh" "$@" >/dev/null || fail "tools/setup.sh $* failed"
}

# A scratch folder of the check's own, removed when the check ends.
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

# expect_run STATUS COMMAND...: COMMAND ends with STATUS, with no standard input; what it wrote
# to stdout, less any CR, is left in $scratch/out, and its stderr in $scratch/err, shown when
# the status is not the one expected.
expect_run() {
	local expected=$1 status=0
	shift
	"$@" </dev/null >"$scratch/out.raw" 2>"$scratch/err" || status=$?
	tr -d '\r' <"$scratch/out.raw" >"$scratch/out"
	if [ "$status" -ne "$expected" ]; then
		cat "$scratch/err" >&2
		fail "$* exited $status, expected $expected"
	fi
}

# expect_report FILE: FILE is the report, byte for byte.
expect_report() {
	cmp -s "$1" "$source/tests/e2e/expected/report.txt" ||
		fail "$1 is not the expected report: $(cat -A "$1")"
}

# expect_files DIR FILE...: DIR holds these files and no others.
expect_files() {
	local dir=$1
	shift
	diff <(cd "$dir" && find . -type f | sort) <(printf './%s\n' "$@" | sort) >&2 ||
		fail "$dir does not hold exactly $*"
}

# clone_commit DIR: a clone of the commit under test in DIR, detached at it.
clone_commit() {
	git clone -q "$source" "$1"
	git -C "$1" checkout -q --detach "$(git -C "$source" rev-parse HEAD)"
}

# sh_block FILE N: the Nth shell block (```sh) of the Markdown FILE, as it stands there; nothing
# where FILE has fewer blocks.
sh_block() {
	awk -v n="$2" '
		/^```sh$/ { block++; inside = 1; next }
		inside && /^```$/ { inside = 0; next }
		inside && block == n { print }
	' "$1"
}

# in_mount_namespace [UNSHARE_OPTION...] COMMAND...: COMMAND in a mount namespace of its own,
# whose mounts never reach this one. That needs / to be a mount point, which in a chroot it is
# only when the root was bind-mounted onto itself.
in_mount_namespace() {
	mountpoint -q / ||
		fail "/ is not a mount point, so no mount namespace can be made private here (in a chroot, bind-mount its root onto itself first)"
	unshare --mount "$@"
}

# project_version: the version that CMakeLists.txt gives the project.
project_version() {
	sed -n '/^project(/,/)/s/^ *VERSION \([0-9.]*\).*/\1/p' "$source/CMakeLists.txt"
}
