# shellcheck shell=bash
# What every CI check sources first, from anywhere, by bash: the check's name, its scratch
# folder and clean-up, the words it judges with, and the helpers that most checks use (clones,
# installs, runs, mount namespaces). The other files here are sourced after it, each by the
# checks that use its subject: failures.sh (what a failed check keeps and shows), release.sh (the
# run's release), blocks.sh (the documents' shell blocks), roots.sh (Debian roots and chroots)
# and binfmt.sh (binfmt_misc's handlers).
#
# A check is a script .ci/checks/NAME, a test of the CI project (.ci/CMakeLists.txt) that runs
# it as its own bash process; its exit status alone decides. Sourcing this file turns on -e,
# -u, pipefail and errtrace for it, and a failure, whether through the harness's fail or
# expect_* or through a command that fails (in a function too), prints one line:
#   FAIL (NAME): why
# The words a check judges with are the tests' (tests/lib/common.sh: fail, expect_*, need_*),
# with the check's name as the case's; the helpers here are CI's own.
set -Eeuo pipefail
check=${check:-$(basename "$0")}
source=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd -P)
# shellcheck disable=SC2034 # read by the harness
case_name=$check
harness_lib=$source/tests/lib
# shellcheck source=tests/lib/common.sh
. "$harness_lib/common.sh"
# The report that the end-to-end cases expect of the program (expect_e2e).
# shellcheck disable=SC2034 # read by the checks
report=$source/tests/e2e/expected/report.txt
# A check starts at the top of the tree, wherever it was called from.
cd "$source"

trap 'printf "FAIL (%s): \"%s\" exited %d\n" "$check" "$BASH_COMMAND" "$?" >&2' ERR

# at_exit COMMAND: bash runs COMMAND (a string, as for eval) when the check ends, however it
# ends, after the commands given later; $check_status is then the status that the check ends
# with. This is the one EXIT trap: a check sets no other.
exit_commands=()
at_exit() {
	exit_commands=("$1" "${exit_commands[@]}")
}
run_exit_commands() {
	# shellcheck disable=SC2034 # read by the commands that at_exit gave
	check_status=$?
	local command
	for command in "${exit_commands[@]}"; do
		eval "$command" || printf '%s: the clean-up "%s" failed\n' "$check" "$command" >&2
	done
}
trap run_exit_commands EXIT

# install_lanes LANE...: what tools/setup.sh installs for these lanes, installed where missing.
install_lanes() {
	bash "$source/tools/setup.sh" "$@" >/dev/null || fail "tools/setup.sh $* failed"
}

# A scratch folder of the check's own, where it keeps its logs: removed when the check passes;
# when it fails, trimmed to what explains the failure (keep_failure) and kept, so that the logs
# that its messages point to are there to read. Under .ci/run it then goes into the run's
# folder, $MATRIX_MAX_CI_SHARED/checks/CHECK, which the run names at its end.
scratch=$(mktemp -d)
# shellcheck disable=SC2016 # expanded when the check ends
at_exit 'if ((check_status == 0)); then rm -rf "$scratch"; else keep_scratch; fi'
# shellcheck source=.ci/lib/failures.sh
. "$source/.ci/lib/failures.sh"

# What the checks of one run share, made once, such as the release (release.sh) and the Debian
# roots (roots.sh): the CI project gives its folder in MATRIX_MAX_CI_SHARED (.ci/run removes it
# when every check passed and keeps it otherwise); a check run by itself has one of its own, in
# its scratch folder.
shared=${MATRIX_MAX_CI_SHARED:-}
if [ -z "$shared" ]; then
	shared=$scratch/shared
	mkdir "$shared"
fi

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

# expect_files DIR FILE...: DIR holds these files and no others.
expect_files() {
	local dir=$1
	shift
	diff <(cd "$dir" && find . -type f | sort) <(printf './%s\n' "$@" | sort) >&2 ||
		fail "$dir does not hold exactly $*"
}

# shell_files: every shell script of the tree, CI's own among them, as git tracks them, each
# name ended by a NUL.
shell_files() {
	git -C "$source" ls-files -z '*.sh' .ci/run '.ci/checks/*'
}

# package_listing FILE: what the package FILE (a .deb, a zip or a tarball) holds, with modes,
# owners and times, for showing how two builds of it differ.
package_listing() {
	case $1 in
	*.deb) ar tv "$1" && dpkg-deb --info "$1" && dpkg-deb --fsys-tarfile "$1" | tar -tv --full-time ;;
	*.zip) zipinfo -v "$1" ;;
	*.tar.gz) tar -tvzf "$1" --full-time ;;
	esac
}

# clone_commit DIR: a clone of the commit under test in DIR, detached at it.
# False where either step fails, wherever it is called from.
clone_commit() {
	local commit
	commit=$(git -C "$source" rev-parse HEAD) &&
		git clone -q "$source" "$1" &&
		git -C "$1" checkout -q --detach "$commit"
}

# in_mount_namespace [UNSHARE_OPTION...] COMMAND...: COMMAND in a mount namespace of its own,
# whose mounts never reach this one. That needs / to be a mount point, which in a chroot it is
# only when the root was bind-mounted onto itself.
in_mount_namespace() {
	mountpoint -q / ||
		fail "/ is not a mount point, so no mount namespace can be made private here (in a chroot, bind-mount its root onto itself first)"
	unshare --mount "$@"
}

# workflow_architectures PREFIX: the Debian architectures of the workflow presets PREFIX-ARCH
# (linux-arm64, portable-armel, ...), one a line, sorted: those that the release has a package
# of that kind for.
workflow_architectures() {
	bash "$source/tools/presets.sh" workflow "$1-*" | sed "s/^$1-//" | LC_ALL=C sort
}

# in_parallel JOBS FUNCTION ITEM...: FUNCTION ITEM for every ITEM, JOBS at a time, each one's
# output in $scratch/ITEM.FUNCTION.log. Where any of them fails, shows the end of its log and
# fails once all have ended.
in_parallel() {
	local jobs=$1 function=$2 item done_pid running=0 failed=()
	local -A item_of
	shift 2
	for item in "$@"; do
		if ((running == jobs)); then
			wait -n -p done_pid || failed+=("${item_of[$done_pid]}")
			running=$((running - 1))
		fi
		"$function" "$item" </dev/null >"$scratch/$item.$function.log" 2>&1 &
		item_of[$!]=$item
		running=$((running + 1))
	done
	while ((running)); do
		wait -n -p done_pid || failed+=("${item_of[$done_pid]}")
		running=$((running - 1))
	done
	((${#failed[@]})) || return 0
	for item in "${failed[@]}"; do
		printf '\n%s: %s, the end of its log:\n' "$check" "$item" >&2
		tail -n 25 "$scratch/$item.$function.log" >&2
	done
	fail "$function failed for ${failed[*]} (the ends of their logs above)"
}
