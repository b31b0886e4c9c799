# shellcheck shell=bash
# Shared by CI's checks and its fresh-machine run: failure reporting, clean-up, clones, the
# release, the documents' blocks, Debian roots and binfmt_misc's handlers. Sourced by bash,
# from anywhere.
#
# A check is a script .ci/checks/NAME; .ci/run runs it as its own bash process, and its exit
# status alone decides. Sourcing this file turns on -e, -u, pipefail and errtrace for it, and a
# failure, whether through the harness's fail or expect_* or through a command that fails (in
# a function too), prints one line:
#   FAIL (NAME): why
# The words a check judges with are the tests' (tests/lib/common.sh: fail, expect_*, need_*),
# with the check's name as the case's; the helpers here are CI's own.
set -Eeuo pipefail
check=${check:-$(basename "$0")}
source=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd -P)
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

# What a failure keeps: what explains it, not what would rebuild it, within $kept_limit bytes
# (of the disk's 4 KiB blocks, so that many small files count as what they take).
kept_limit=50000000

# keep_scratch: the failed check's scratch folder trimmed (keep_failure), and moved into the
# run's folder where .ci/run gave one.
keep_scratch() {
	local summary into
	summary=$(keep_failure "$scratch")
	if [ -z "${MATRIX_MAX_CI_SHARED:-}" ] || ! mkdir -p "$MATRIX_MAX_CI_SHARED/checks"; then
		echo "$check: kept $scratch: $summary" >&2
		# A bare return, in the EXIT trap, would give back the check's status.
		return 0
	fi
	into=$MATRIX_MAX_CI_SHARED/checks/$check
	[ ! -e "$into" ] || into=$(mktemp -u "$into.XXXXXX")
	mv "$scratch" "$into"
	echo "$check: kept $into (the paths above under $scratch are there now): $summary" >&2
}

# keep_failure DIR: DIR, the folder of a check or of a run that failed, trimmed to what
# explains the failure, and one line on stdout that says what is left and what was cut. Kept:
# the files of DIR itself and of each DIR/checks/CHECK (a check's own logs and outputs); every
# *.log below them, ctest's Testing/Temporary/LastTest.log among them; and the folder of each
# failing test case that those name ("; kept FOLDER", tests/lib/common.sh), moved into
# DIR/cases. The clones, build trees and roots go. Over $kept_limit, keep_within cuts.
keep_failure() {
	local dir=$1 folder
	# What is kept, as find's test: a log anywhere, a file of DIR itself or of DIR/checks/CHECK.
	local kept_file=(-type f \( -name '*.log' -o -path './*' ! -path './*/*' -o
		-path './checks/*/*' ! -path './checks/*/*/*' \))
	mkdir -p "$dir/cases"
	while IFS= read -r folder; do
		# Only a case's own folder, as mktemp names it; never one that holds DIR.
		[[ -d $folder && ${folder##*/} == tmp.* && $dir/ != "$folder"/* ]] || continue
		[[ $folder != "$dir"/cases/* && ! -e $dir/cases/${folder##*/} ]] || continue
		mv "$folder" "$dir/cases/" && echo "moved $folder" >>"$dir/cases/moved.txt"
	done < <(cd "$dir" && find . -xdev "${kept_file[@]}" ! -path './cases/*' -exec cat {} + |
		sed -n 's/.*; kept \(\/.*\)$/\1/p' | LC_ALL=C sort -u)
	(
		cd "$dir" || exit
		find . -xdev -mindepth 1 ! -type d ! -path './cases/*' ! -path './checks/*/cases/*' \
			! \( "${kept_file[@]}" \) -delete
		find . -xdev -mindepth 1 -depth -type d -empty -delete
	)
	keep_within "$dir"
}

# keep_within DIR: DIR cut to $kept_limit bytes, the most telling first: the checks' own files
# and the failing cases' folders, then the logs, each kind newest first. A log that does not
# fit whole keeps its end, as much as fits: the end is where a failure shows. What was cut is
# listed in DIR/cut.txt. One line on stdout says what is left.
keep_within() {
	local dir=$1 budget folders kind size path cost cut=0 kept=0
	folders=$(find "$dir" -xdev -type d | wc -l)
	# Every folder takes a block, and the list of what was cut up to 64 of them.
	budget=$((kept_limit - 4096 * (folders + 64)))
	: >"$dir/cut.txt"
	while IFS=$'\t' read -r -d '' kind _ size path; do
		cost=$(((size + 4095) / 4096 * 4096))
		if ((cost <= budget)); then
			budget=$((budget - cost)) kept=$((kept + cost))
		elif [ "$kind" = 2 ] && ((budget >= 4096)); then
			tail -c "$budget" "$dir/$path" >"$dir/$path.end"
			mv "$dir/$path.end" "$dir/$path"
			printf '%s: only its last %d of %d bytes\n' "$path" "$budget" "$size" >>"$dir/cut.txt"
			kept=$((kept + budget)) budget=0 cut=$((cut + 1))
		else
			rm -f "$dir/$path"
			printf '%s: all of its %d bytes\n' "$path" "$size" >>"$dir/cut.txt"
			cut=$((cut + 1))
		fi
	done < <(cd "$dir" && find . -xdev -type f ! -path ./cut.txt -printf '%P\t%T@\t%s\0' |
		awk 'BEGIN { RS = ORS = "\0"; FS = "\t" } {
			path = $1; kind = 2
			if (path ~ /^(checks\/[^\/]*\/)?cases\// || path !~ /\// || path ~ /^checks\/[^\/]*\/[^\/]*$/) kind = 1
			printf "%d\t%s\t%s\t%s%s", kind, $2, $3, path, ORS
		}' | sort -z -t $'\t' -k1,1n -k2,2gr)
	truncate -s '<262144' "$dir/cut.txt"
	kept=$(awk -v bytes="$kept" 'BEGIN { printf bytes < 1e6 ? "%.0f kB" : "%.1f MB", bytes < 1e6 ? bytes / 1e3 : bytes / 1e6 }')
	if ((cut)); then
		printf '%s, the newest and most telling within %d MB, %d files cut or shortened (named in %s)\n' \
			"$kept" $((kept_limit / 1000000)) "$cut" "$dir/cut.txt"
	else
		rm "$dir/cut.txt"
		printf '%s: the logs, ctest'"'"'s output and the failing cases'"'"' folders\n' "$kept"
	fi
}

# show_failures LOG: on stderr, what in LOG says why a build, a test or a workflow failed: each
# test that ctest saw fail, with the output that it shows of it; outside those, the harness's
# FAIL lines, CMake's errors, the compilers' and the build tool's; then LOG's last lines, and
# where LOG is.
show_failures() {
	awk '
		/^ *[0-9]+\/[0-9]+ Test +#[0-9]+: / { inside = /\*\*\*/ && !/\*\*\*Skipped/ }
		/^ *Start +[0-9]+: / || /^[0-9]+% tests passed/ { inside = 0 }
		inside || /^FAIL \(/ || /CMake Error/ || /[^ ]:[0-9]+:[0-9]+: (fatal )?error: / || /^FAILED: / ||
			/^(ninja|g?make(\[[0-9]+\])?): \*\*\*/
	' "$1" >&2
	printf '%s: the last lines of %s:\n' "$check" "$1" >&2
	tail -n 12 "$1" >&2
}

# What the checks of one run share, made once: .ci/run gives its folder in MATRIX_MAX_CI_SHARED,
# removes it when every check passed and keeps it otherwise; a check run by itself has one of
# its own, in its scratch folder.
shared=${MATRIX_MAX_CI_SHARED:-}
if [ -z "$shared" ]; then
	shared=$scratch/shared
	mkdir "$shared"
fi

# The release of the commit under test, which the checks that need a package or a build tree
# read: tools/release.sh, which runs every workflow that makes a package (build, tests,
# package, package tests), in a clone whose path holds a space, $release_tree. Its output is
# $shared/release.log. .ci/run makes it once, as a stage of its own (make_release), before the
# first check that calls released alone on an unindented line, and only where such a check
# runs.
release_tree="$shared/with space/matrix_max"

# What the release is signed with, made in the run by release_keys, for the checks that read
# the release: a throwaway OpenPGP key, ed25519 without a passphrase, whose user ID is
# $release_key, in the GnuPG home $release_gnupghome; and a self-signed code-signing
# certificate, $release_certificate (PEM), whose key and certificate are the PKCS#12 file
# $release_pfx, with the password $release_pfx_password. Never a key of the project's.
release_signing=$shared/signing
release_gnupghome=$release_signing/gnupg
release_key=release-check@matrix-max.invalid
release_certificate=$release_signing/certificate.pem
release_pfx=$release_signing/authenticode.pfx
release_pfx_password=throwaway

# release_keys: the release's key and certificate made, where this run has none yet; and, when
# the check ends, the agent that gpg starts for $release_gnupghome ended.
release_keys() {
	# shellcheck disable=SC2016 # expanded when the check ends
	at_exit 'gpgconf --homedir "$release_gnupghome" --kill all'
	[ ! -e "$release_signing/made" ] || return 0
	rm -rf "$release_signing"
	mkdir -p "$release_signing"
	mkdir -m 0700 "$release_gnupghome"
	GNUPGHOME=$release_gnupghome gpg --batch --quiet --passphrase '' \
		--quick-gen-key "matrix_max release check <$release_key>" ed25519 sign never
	openssl req -x509 -newkey rsa:3072 -nodes -days 3650 -subj "/CN=matrix_max release check" \
		-addext extendedKeyUsage=codeSigning -keyout "$release_signing/key.pem" \
		-out "$release_certificate" 2>/dev/null
	openssl pkcs12 -export -inkey "$release_signing/key.pem" -in "$release_certificate" \
		-passout "pass:$release_pfx_password" -out "$release_pfx"
	: >"$release_signing/made"
}

# released: the check reads the release: made already in this run, or, for a check run by
# itself, made now. The check fails where the release failed, or where a run made none.
released() {
	[ ! -e "$shared/release.made" ] || return 0
	[ ! -e "$shared/release.failed" ] ||
		fail "the release failed earlier in this run (its log: $shared/release.log)"
	[ -z "${MATRIX_MAX_CI_SHARED:-}" ] ||
		fail "this run made no release: .ci/run makes it for the checks that call released alone on an unindented line"
	make_release
}

# make_release: the release made, at most once in a run: asked a second time, it refuses. It is
# a signed one: the clone's commit is tagged v<version> (in the clone alone), and the release
# signs its checksums and Windows files with release_keys' key and certificate. Two
# things are left in the clone first for the release to deal with: a file in dist/ from an
# earlier release, and an earlier configure of the default tree with a stray compile flag; the
# release check looks that neither reached the release. What the build saw of each variation
# that reprotest knows is kept in $shared/control.facts, as reprotest's first build; like that
# build, it runs without address space randomisation. Each step that fails stops it, saying
# which and why.
make_release() {
	[ ! -e "$shared/release.asked" ] ||
		fail "the release was asked for a second time in this run: it is made once, by .ci/run"
	: >"$shared/release.asked"
	# With the archive's current packages, which its .buildinfo names: those a rebuilder can
	# still install.
	install_lanes --current release
	local start=$SECONDS machine
	machine=$(uname -m)
	echo "$check: making the release in $release_tree (log: $shared/release.log)"
	: >"$shared/release.log"
	release_step "the release's key and certificate cannot be made" release_keys
	release_step "the commit cannot be cloned into $release_tree" clone_commit "$release_tree"
	release_step "the clone's commit cannot be tagged" \
		git -C "$release_tree" tag "v$(project_version "$source")"
	release_step "the clone has a dist/ already" mkdir "$release_tree/dist"
	release_step "no file can be left in dist/" touch "$release_tree/dist/matrix-max_0.9.0_amd64.deb"
	release_step "the default preset does not configure" \
		env -C "$release_tree" cmake --preset default -DCMAKE_CXX_FLAGS=-DMATRIX_MAX_STRAY_FLAG
	# With the address space laid out the same each time, as reprotest's own first build has
	# it: its varied build randomises it.
	# shellcheck disable=SC2016 # expanded by the inner shell
	release_step "the build's facts cannot be gathered" env -C "$release_tree" -u SOURCE_DATE_EPOCH \
		setarch "$machine" -R sh -c 'sh "$1" >"$2"' build-facts "$source/.ci/build-facts.sh" "$shared/control.facts"
	release_step "tools/release.sh failed" \
		env -C "$release_tree" -u SOURCE_DATE_EPOCH GNUPGHOME="$release_gnupghome" \
		MATRIX_MAX_AUTHENTICODE_PASSWORD="$release_pfx_password" setarch "$machine" -R \
		bash tools/release.sh --sign "$release_key" --authenticode "$release_pfx"
	: >"$shared/release.made"
	echo "$check: made the release in $((SECONDS - start)) s"
}

# release_step REASON COMMAND...: COMMAND, a step of the release, with no standard input and
# its output in the release's log. Where it fails, the release is marked failed, what the log
# says of the failure is shown, and the check fails with REASON.
release_step() {
	local reason=$1
	shift
	printf '%s: %s\n' "$check" "$*" >>"$shared/release.log"
	"$@" </dev/null >>"$shared/release.log" 2>&1 && return
	: >"$shared/release.failed"
	show_failures "$shared/release.log"
	fail "$reason (the log: $shared/release.log)"
}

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
	git -C "$source" ls-files -z '*.sh' '.ci/*'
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

# The shell blocks of a Markdown document that CI runs are found by name: each opens with a
# line "```sh NAME" (GitHub shows the first word, sh) and closes with a line "```".

# sh_block_names FILE: the names of FILE's shell blocks, one a line, in the order it has them.
# False, and says why, where a block marked sh has no name, or more than one, or two blocks
# have the same name.
sh_block_names() {
	awk '
		/^```sh( |$)/ {
			if (NF != 2) {
				printf "%s, line %d: a shell block needs one name after sh\n", FILENAME, NR > "/dev/stderr"
				exit 1
			}
			if (seen[$2]++) {
				printf "%s, line %d: a second shell block named %s\n", FILENAME, NR, $2 > "/dev/stderr"
				exit 1
			}
			print $2
		}
	' "$1"
}

# sh_block FILE NAME: the lines of FILE's shell block NAME, as it stands there. False, and says
# so, where FILE has no such block or more than one.
sh_block() {
	awk -v name="$2" '
		inside && /^```$/ { inside = 0; next }
		$0 == "```sh " name { inside = 1; found++; next }
		inside { print }
		END {
			if (found != 1) {
				printf "%s has %d shell blocks named %s\n", FILENAME, found, name > "/dev/stderr"
				exit 1
			}
		}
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

# in_root ROOT USER SCRIPT [ARCHIVES]: bash -euo pipefail runs SCRIPT in USER's clone
# (~/matrix_max), as USER, inside ROOT, with a login's bare environment, /proc, /dev and /sys
# mounted, and namespaces of its own for mounts and processes. ARCHIVES, where given, is a
# folder of this machine's that is mounted on the root's /var/cache/apt/archives, so that the
# packages apt downloads there are kept for a later root.
in_root() {
	# shellcheck disable=SC2016 # expanded by the inner shell
	in_mount_namespace --pid --fork --kill-child bash -euo pipefail -c '
		root=$1 user=$2 script=$3 archives=${4-}
		mount -t proc proc "$root/proc"
		mount --rbind /dev "$root/dev"
		mount -t sysfs sysfs "$root/sys"
		if [ -n "$archives" ]; then
			mount --bind "$archives" "$root/var/cache/apt/archives"
		fi
		home=$(chroot "$root" getent passwd "$user" | cut -d: -f6)
		ids=$(chroot "$root" id -u "$user"):$(chroot "$root" id -g "$user")
		exec chroot --userspec="$ids" "$root" env -i HOME="$home" USER="$user" \
			LOGNAME="$user" PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
			bash -c "cd \"\$HOME/matrix_max\" && bash -euo pipefail -c \"\$1\"" bash "$script"
	' in_root "$@" || return # the caller looks at the status
}

# in_chroot ROOT COMMAND...: COMMAND as root inside ROOT, in its /tmp, with a bare
# environment, /proc and /dev, in mount and pid namespaces of its own: when it ends, so do its
# processes and its mounts.
in_chroot() {
	# shellcheck disable=SC2016 # expanded by the inner shells
	in_mount_namespace --pid --fork --kill-child sh -ec '
		root=$1
		shift
		mount -t proc proc "$root/proc"
		mount --rbind /dev "$root/dev"
		exec chroot "$root" /usr/bin/env -i HOME=/root \
			PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
			sh -c "cd /tmp && exec \"\$@\"" sh "$@"
	' in_chroot "$@"
}

# workflow_architectures PREFIX: the Debian architectures of the workflow presets PREFIX-ARCH
# (linux-arm64, portable-armel, ...), one a line, sorted: those that the release has a package
# of that kind for.
workflow_architectures() {
	bash "$source/tools/presets.sh" workflow "$1-*" | sed "s/^$1-//" | LC_ALL=C sort
}

# shellcheck source=tools/version.sh
. "$source/tools/version.sh"

# bookworm_mirror: the mirror that this machine's apt takes Debian 12's main archive from,
# one-line sources or deb822 ones; it serves the other releases too. False, and says so, where
# the sources name none.
bookworm_mirror() {
	local mirror
	mirror=$(bookworm_mirrors bookworm | head -n 1)
	if [ -z "$mirror" ]; then
		echo "this machine's apt sources name no mirror for Debian 12 (bookworm)" >&2
		return 1
	fi
	echo "$mirror"
}

# bookworm_mirrors [SUITE]: every mirror that bookworm_mirror chooses from, in the order of the
# sources; or those that the sources name for Debian 12's SUITE (bookworm-security, say).
bookworm_mirrors() {
	local file suite=${1:-bookworm}
	for file in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
		[ -f "$file" ] || continue
		awk -v suite="$suite" '$1 == "deb" {
			sub(/ \[[^]]*\]/, "")
			if ($3 == suite) { print $2; exit }
		}' "$file"
	done
	for file in /etc/apt/sources.list.d/*.sources; do
		[ -f "$file" ] || continue
		awk -v suite="$suite" 'BEGIN { RS = ""; FS = "\n" }
		{
			types = uris = suites = ""; enabled = 1
			for (i = 1; i <= NF; i++) {
				if ($i ~ /^Types:/) types = $i
				else if ($i ~ /^URIs:/) uris = $i
				else if ($i ~ /^Suites:/) suites = $i
				else if ($i ~ /^Enabled: *no/) enabled = 0
			}
			if (enabled && types ~ /[ \t]deb([ \t]|$)/ && (" " suites " ") ~ ("[ \t]" suite "[ \t]")) {
				split(uris, field, /[ \t]+/)
				print field[2]
				exit
			}
		}' "$file"
	done
}

# minbase_root DIR PACKAGE,... [SUITE]: a debootstrap minbase root of Debian's SUITE (bookworm,
# Debian 12, where not given) in DIR, with these packages and what they need, from this
# machine's mirror of Debian 12, which serves the other releases too.
minbase_root() {
	local mirror suite=${3:-bookworm}
	mirror=$(bookworm_mirror) || fail "see the line above"
	debootstrap --variant=minbase --include="$2" "$suite" "$1" "$mirror" >"$1.debootstrap.log" 2>&1 ||
		fail "debootstrap failed: $(tail -n 5 "$1.debootstrap.log")"
}

# qemu-user-static's handlers in binfmt_misc, for the checks that run another machine's
# programs in a root of its own: registered where the machine lacks them, and removed again.
# binfmt_misc is the machine's, shared by every process on it: a check that registers handlers
# holds the machine-wide lock $binfmt_lock (flock) from before it looks at what it finds until
# it has put that back, so that a second run waits for it instead of seeing, or removing, the
# first one's handlers. The tests of the cross workflows run their programs under qemu-user
# themselves, and pass with every handler of qemu-user-static registered, as Debian's package
# registers them at boot.
#
# A check calls binfmt_begin first, then binfmt_register for each program,
# binfmt_require_registered once all are, and binfmt_restored when it is done with them.
binfmt=/proc/sys/fs/binfmt_misc
binfmt_lock=/run/lock/matrix_max-binfmt.lock
# The handlers that the check registered, whether it mounted the file system, so that
# binfmt_restore undoes exactly that, and the descriptor of the lock while it holds it.
registered_here=()
mounted_here=false
binfmt_lock_fd=

# binfmt_begin: the lock taken, waiting for it where another holds it; what binfmt_misc holds,
# as binfmt_state and binfmt_handlers give it, kept in $binfmt_found and
# $scratch/handlers.found; and binfmt_restore, then the lock's release, when the check ends.
binfmt_begin() {
	mkdir -p "${binfmt_lock%/*}"
	exec {binfmt_lock_fd}>>"$binfmt_lock"
	if ! flock --nonblock "$binfmt_lock_fd"; then
		echo "$check: waiting for $binfmt_lock, held by another run that has handlers registered"
		flock "$binfmt_lock_fd"
	fi
	echo "$check: holding $binfmt_lock"
	at_exit binfmt_unlock
	binfmt_found=$(binfmt_state)
	binfmt_handlers >"$scratch/handlers.found"
	at_exit binfmt_restore
}

# binfmt_unlock: the lock released, where the check holds it.
binfmt_unlock() {
	[ -n "$binfmt_lock_fd" ] || return 0
	flock --unlock "$binfmt_lock_fd"
	exec {binfmt_lock_fd}>&-
	binfmt_lock_fd=
}

# binfmt_read SCRIPT: sh -e runs SCRIPT with $1 the folder of binfmt_misc, mounted. The handlers
# outlive an unmount, so they are read through a mount of its own, in a mount namespace of its
# own, where binfmt_misc is not mounted.
binfmt_read() {
	# shellcheck disable=SC2016 # expanded by the inner shell
	in_mount_namespace sh -ec 'mountpoint -q "$1" || mount -t binfmt_misc binfmt_misc "$1"
		'"$1" binfmt_read "$binfmt"
}

# binfmt_state: whether binfmt_misc is mounted, and each of its files with what it holds.
binfmt_state() {
	if mountpoint -q "$binfmt"; then
		echo mounted
	else
		echo "not mounted"
	fi
	# shellcheck disable=SC2016 # expanded by the inner shell
	binfmt_read 'for file in "$1"/*; do
		[ "${file##*/}" = register ] || printf "%s:\n%s\n" "${file##*/}" "$(cat "$file")"
	done'
}

# binfmt_handlers: the names of the handlers registered, one a line, sorted.
binfmt_handlers() {
	# shellcheck disable=SC2016 # expanded by the inner shell
	binfmt_read 'ls "$1"' | awk '$0 != "register" && $0 != "status"' | LC_ALL=C sort
}

# binfmt_needs ARCH PROGRAM: the name of the qemu-user handler that PROGRAM, of the Debian
# architecture ARCH, needs in order to run here, or nothing for an x86 one, which runs as it
# is. The program's ELF header must be that of ARCH's row of cmake/architectures.txt
# (tests/build/binary.sh's elf_machine), whose column qemu names the handler.
binfmt_needs() {
	sh "$source/tests/build/binary.sh" elf_machine "$2" "$1" >&2 ||
		fail "$2 is not a program of $1 (the line above)"
	local x86 qemu
	read -r x86 qemu < <(sh "$source/tools/architecture.sh" "$1" x86 qemu)
	[ -n "$qemu" ] || fail "cmake/architectures.txt cannot say how $1 runs"
	[ "$x86" = yes ] || echo "$qemu"
}

# binfmt_require_registered HANDLER...: each handler named is registered now, and the handlers
# that the check registered, those registered now less those that it found, are exactly those
# of them that it did not find: no other.
binfmt_require_registered() {
	printf '%s\n' "$@" | awk NF | LC_ALL=C sort -u >"$scratch/handlers.needed"
	binfmt_handlers >"$scratch/handlers.now"
	LC_ALL=C comm -23 "$scratch/handlers.needed" "$scratch/handlers.now" >"$scratch/handlers.missing"
	[ ! -s "$scratch/handlers.missing" ] ||
		fail "the programs need handlers that are not registered: $(paste -sd ' ' "$scratch/handlers.missing")"
	LC_ALL=C comm -23 "$scratch/handlers.needed" "$scratch/handlers.found" >"$scratch/handlers.expected"
	LC_ALL=C comm -13 "$scratch/handlers.found" "$scratch/handlers.now" >"$scratch/handlers.added"
	expect_same "$scratch/handlers.expected" "$scratch/handlers.added"
	echo "$check: registered the handlers that the programs need, and no other: $(paste -sd ' ' "$scratch/handlers.added")"
}

# handler_takes CONF HEADER: the binfmt_misc handler that qemu's file CONF registers takes a
# program whose first bytes are HEADER, in hexadecimal, one a word.
handler_takes() {
	local type offset magic mask i
	local -a header masks magics
	IFS=: read -r _ _ type offset magic mask _ <"$1"
	[ "$type" = M ] || return 1
	read -r -a header <<<"$2"
	read -r -a magics < <(printf '%b' "$magic" | od -An -v -tx1 | tr '\n' ' ')
	read -r -a masks < <(printf '%b' "$mask" | od -An -v -tx1 | tr '\n' ' ')
	for i in "${!magics[@]}"; do
		(((0x${header[offset + i]:-0} ^ 0x${magics[i]}) & 0x${masks[i]:-ff})) && return 1
	done
	return 0
}

# binfmt_register ARCH PROGRAM: where the machine cannot run the Debian architecture ARCH's
# programs, the handlers of qemu-user-static that take PROGRAM (ARCH's), where the machine has
# none of that name; binfmt_misc mounted first where it is not. The handlers' F flag opens qemu
# when they are registered, so that a chroot without qemu runs the programs too.
binfmt_register() {
	local arch=$1 program=$2 conf header name
	if ! arch-test "$arch" >/dev/null 2>&1; then
		header=$(head -c 64 "$program" | od -An -v -tx1 | tr '\n' ' ')
		if ! mountpoint -q "$binfmt"; then
			mount -t binfmt_misc binfmt_misc "$binfmt"
			mounted_here=true
		fi
		for conf in /usr/lib/binfmt.d/qemu-*.conf; do
			handler_takes "$conf" "$header" || continue
			name=$(cut -d: -f2 "$conf")
			[ -e "$binfmt/$name" ] && continue
			cat "$conf" >"$binfmt/register"
			registered_here+=("$name")
			echo "$check: registered $name"
		done
	fi
	arch-test "$arch" >/dev/null || fail "this machine cannot run $arch programs, even with qemu's handlers"
}

# binfmt_restore: the handlers that the check registered unregistered, and binfmt_misc
# unmounted where the check mounted it.
binfmt_restore() {
	local name
	for name in "${registered_here[@]}"; do
		echo -1 >"$binfmt/$name"
	done
	registered_here=()
	if $mounted_here; then
		umount "$binfmt"
		mounted_here=false
	fi
}

# binfmt_restored: binfmt_restore, and binfmt_misc then as binfmt_begin found it, or the check
# fails; then the lock released.
binfmt_restored() {
	binfmt_restore
	[ "$(binfmt_state)" = "$binfmt_found" ] ||
		fail "binfmt_misc is not as the check found it:" "$(diff <(echo "$binfmt_found") <(binfmt_state) || :)"
	echo "$check: binfmt_misc is as it was"
	binfmt_unlock
}

# Roots of Debian systems, SUITE-ARCH (bookworm-arm64, say), made by mmdebstrap from this
# machine's mirror and kept on the machine as tarballs, $roots_cache/SUITE-ARCH.tar (its time
# the date it was made), each with SUITE-ARCH.recipe beside it: the mirror and options it was
# made with. A root is taken from there where it is at most a week old and was made with the
# same recipe, and made anew otherwise, so that a new machine makes them all; the checks that
# need the same root share it.
roots_cache=/var/cache/matrix_max/roots

# root_recipe SUITE ARCH: what mmdebstrap makes the root SUITE-ARCH with, one argument a line, the
# target left out.
root_recipe() {
	local mirror
	mirror=$(bookworm_mirror) || fail "see the line above"
	printf '%s\n' --variant=minbase "--architectures=$2" --include=man-db \
		--skip=cleanup/apt/lists "$1" "$mirror"
}

# root_is_fresh NAME: the cache holds the root NAME, made at most a week ago with its recipe.
root_is_fresh() {
	local tar=$roots_cache/$1.tar
	[ -f "$tar" ] && [ -z "$(find "$tar" -mtime +6)" ] &&
		cmp -s "$roots_cache/$1.recipe" <(root_recipe "${1%%-*}" "${1#*-}")
}

# make_root NAME: the root NAME made into the cache, its recipe beside it.
make_root() {
	local name=$1 arguments
	mkdir -p "$roots_cache"
	mapfile -t arguments < <(root_recipe "${name%%-*}" "${name#*-}")
	TMPDIR=$scratch in_mount_namespace mmdebstrap "${arguments[@]:0:${#arguments[@]}-1}" \
		"$roots_cache/$name.new.tar" "${arguments[-1]}"
	mv "$roots_cache/$name.new.tar" "$roots_cache/$name.tar"
	root_recipe "${name%%-*}" "${name#*-}" >"$roots_cache/$name.recipe"
}
