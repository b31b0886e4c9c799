#!/usr/bin/env bash
# Installs what a lane of this project needs on Debian 12 or 13, and nothing that is there
# already. This is the one list of packages: the README's commands and CI both use it.
#
# usage: bash tools/setup.sh [--print | --current | --workflows] LANE...
#   --print  the packages of the lanes, one a line, and nothing installed
#   --workflows  the workflow presets that the lanes serve, as shell patterns (linux-*), one a
#            line, and nothing installed; the lanes that only others' lanes make up serve none
#   --current  also those of the lanes' packages that are installed brought up to the version
#            that the archive has now, as a release is made with: its .buildinfo names those
#            versions, and a rebuilder can only install what the archive still has
#   default  build and test with GCC
#   analysis the clang, sanitize, valgrind and lint presets, formatting and shell checks
#   deb      the .deb (cpack)
#   windows  the Windows builds, cross-compiled with MinGW-w64 and tested under Wine
#   cross    the .deb of every other Debian architecture, cross-compiled and tested under
#            qemu-user
#   release  what tools/release.sh needs: the lanes of every workflow it runs, git, and gnupg
#            to sign
#   reprotest  the release lane, and reprotest with what its variations need, for CI's check
#   fresh    CI's run of the README on a fresh Debian root
#   roots    CI's install of each .deb on a Debian root of its own architecture
#   all      every lane
#
# As root it runs apt-get itself, as anyone else through sudo. It never asks a question.
# Where another package manager holds apt's or dpkg's lock (apt's daily run, on a machine just
# booted), it says so, naming the holder where apt can, and waits for it: each apt-get at most
# 600 s, or the seconds that MATRIX_MAX_APT_LOCK_TIMEOUT gives; past that it fails, saying why.
# The release is read from /etc/os-release; MATRIX_MAX_OS_RELEASE names another such file, for
# testing this script for a release that the machine does not run.
set -euo pipefail
# The reader of the table of the architectures, whose cross lane's compilers are read from it.
architecture=$(dirname "$0")/architecture.sh
if [[ ! -r $architecture ]]; then
	echo "setup: no $architecture: run this script from its clone of the project" >&2
	exit 2
fi

# The packages whose names differ between the releases, for the release that os-release names.
os_release=${MATRIX_MAX_OS_RELEASE:-/etc/os-release}
release=$(
	# shellcheck source=/dev/null # the machine's own
	. "$os_release" && echo "${ID:-}-${VERSION_ID:-}-${VERSION_CODENAME:-}"
) || release=unknown
case $release in
debian-12-bookworm) clang_runtime=libclang-rt-14-dev ;;
debian-13-trixie) clang_runtime=libclang-rt-19-dev ;;
*)
	echo "setup: $os_release names $release; the releases that this script knows are Debian 12 (bookworm) and Debian 13 (trixie)" >&2
	exit 2
	;;
esac

# The lanes that "all" takes.
lanes='default analysis deb windows cross fresh roots release reprotest'
packages_of() {
	case $1 in
	default) echo cmake ninja-build g++ libgtest-dev tmux ;;
	analysis) echo "$(packages_of default)" clang "$clang_runtime" clang-tidy clang-format \
		cppcheck valgrind shellcheck git ;;
	# qemu-user runs the packaged program on the oldest processor of its architecture.
	deb) echo "$(packages_of default)" dpkg-dev file lintian man-db qemu-user ;;
	# binutils: the build's own tests read ELF programs (readelf) on this machine.
	windows) echo cmake ninja-build tmux binutils g++-mingw-w64-i686-posix g++-mingw-w64-x86-64-posix \
		googletest wine wine64 wine32:i386 unzip zip msitools wixl osslsigncode openssl ;;
	# The compiler of every other architecture, from its row of the table (the column
	# "compiler"), which ends the script where it cannot be read. Each brings its target's C library (libc6-ARCH-cross), which the emulator
	# runs the programs with.
	cross) echo "$(packages_of deb)" googletest qemu-user \
		"$(sh "$architecture" --cross compiler)" ;;
	# gcc and the static C library build the holder of apt's locks that fresh-machine runs.
	fresh) echo debootstrap git gcc libc6-dev ;;
	roots) echo mmdebstrap qemu-user-static arch-test ;;
	# gnupg signs the checksums.
	release) echo "$(packages_of deb)" "$(packages_of windows)" "$(packages_of cross)" git gnupg ;;
	reprotest) echo "$(packages_of release)" reprotest disorderfs faketime locales ;;
	all) for lane in $lanes; do packages_of "$lane"; done ;;
	*)
		echo "setup: no lane '$1'; the lanes are $lanes and all" >&2
		return 1
		;;
	esac
}

# The workflow presets that a lane serves, each alone: what CI's check lanes holds its packages to.
workflows_of() {
	case $1 in
	default | deb) echo "$1" ;;
	analysis) echo clang sanitize valgrind ;;
	windows) echo 'windows-*' ;;
	cross) echo 'linux-*' 'portable-*' ;;
	fresh | roots | release | reprotest | all) ;;
	*)
		echo "setup: no lane '$1'; the lanes are $lanes and all" >&2
		return 1
		;;
	esac
}

print=false current=false workflows=false
case ${1-} in
--print) print=true && shift ;;
--current) current=true && shift ;;
--workflows) workflows=true && shift ;;
esac
if (($# == 0)); then
	echo "usage: bash tools/setup.sh [--print | --current | --workflows] LANE..." >&2
	exit 2
fi
if $workflows; then
	for lane in "$@"; do
		list=$(workflows_of "$lane") || exit 2
		read -r -a patterns <<<"$list"
		((${#patterns[@]} == 0)) || printf '%s\n' "${patterns[@]}"
	done
	exit 0
fi
wanted=()
for lane in "$@"; do
	list=$(packages_of "$lane") || exit 2
	read -r -a lane_packages <<<"${list//$'\n'/ }"
	wanted+=("${lane_packages[@]}")
done
if $print; then
	printf '%s\n' "${wanted[@]}" | sort -u
	exit 0
fi

as_root() {
	if ((EUID == 0)); then
		"$@"
	else
		sudo "$@"
	fi
}
if ((EUID != 0)) && ! command -v sudo >/dev/null; then
	echo "setup: run this as root, or as a user with sudo: this system has no sudo (as root: apt install sudo && adduser NAME sudo, then log in again)" >&2
	exit 1
fi

# The 32-bit Wine runs the 32-bit Windows program; it comes from Debian's i386 packages.
update=false
if [[ " ${wanted[*]} " == *:i386* ]] && ! dpkg --print-foreign-architectures | grep -qx i386; then
	echo "setup: adding the i386 architecture, for wine32:i386"
	as_root dpkg --add-architecture i386
	update=true
fi

lock_timeout=${MATRIX_MAX_APT_LOCK_TIMEOUT:-600}
if [[ ! $lock_timeout =~ ^[0-9]+$ ]]; then
	echo "setup: MATRIX_MAX_APT_LOCK_TIMEOUT is '$lock_timeout', not a number of seconds" >&2
	exit 2
fi

# apt_get ARGUMENT...: apt-get with these arguments, waiting at most $lock_timeout s from when it
# is called for the locks that another package manager holds. apt-get waits for dpkg's locks
# itself, told how long (DPkg::Lock::Timeout), and says for whom; it fails at once where the
# package lists' lock or the downloads' lock is held (apt 2.6 and 3.0 do, whatever the
# timeout), so it is run again every 5 s while what it says on failing names one of those. Its
# standard error is shown when it ends.
apt_get() {
	local lists archives errors held start=$SECONDS deadline=$((SECONDS + lock_timeout))
	eval "$(apt-config shell lists Dir::State::Lists/d archives Dir::Cache::Archives/d)"
	while :; do
		if { errors=$(as_root env DEBIAN_FRONTEND=noninteractive apt-get \
			-o DPkg::Lock::Timeout="$((deadline > SECONDS ? deadline - SECONDS : 0))" \
			"$@" 2>&1 >&3); } 3>&1; then
			[ -z "$errors" ] || printf '%s\n' "$errors" >&2
			return 0
		fi
		held=$(grep -F -e "${lists}lock" -e "${archives}lock" <<<"$errors" | head -n 1) || :
		if [ -z "$held" ] || ((SECONDS >= deadline)); then
			# apt-get's own lines, as it wrote them: setup's line after them says what they meant.
			printf '%s\n' "$errors" >&2
			[ -z "$held" ] ||
				echo "setup: gave up after waiting $((SECONDS - start)) s for another package manager: ${held#E: }" >&2
			return 1
		fi
		echo "setup: waiting for another package manager ($((deadline - SECONDS)) s left): ${held#E: }"
		sleep $((deadline - SECONDS < 5 ? deadline - SECONDS : 5))
	done
}

missing=()
for package in $(printf '%s\n' "${wanted[@]}" | sort -u); do
	dpkg-query -W -f='${db:Status-Status}' "$package" 2>/dev/null | grep -qx installed ||
		missing+=("$package")
done
if ((${#missing[@]} == 0)) && ! $update && ! $current; then
	echo "setup: everything for $* is installed"
	exit 0
fi

if ((${#missing[@]})); then
	echo "setup: missing ${missing[*]}; installing them"
fi
apt_get update -q
# apt-get install of a package that is installed brings it to the archive's version.
to_install=("${missing[@]}")
if $current; then
	mapfile -t to_install < <(printf '%s\n' "${wanted[@]}" | sort -u)
	echo "setup: bringing the packages of $* to the archive's versions"
fi
if ((${#to_install[@]})); then
	apt_get install -y -q --no-install-recommends "${to_install[@]}"
fi
