#!/usr/bin/env bash
# Installs what a lane of this project needs on Debian 12, and nothing that is there already.
# This is the one list of packages: the README's commands and CI both use it.
#
# usage: tools/setup.sh LANE...
#   default  build and test with GCC
#   checks   the clang, sanitize, valgrind and lint presets, formatting and shell checks
#   package  the .deb (cpack)
#   windows  the Windows builds, cross-compiled with MinGW-w64 and tested under Wine
#   cross    the .deb of every other Debian architecture, cross-compiled and tested under
#            qemu-user
#   release  reprotest and what its variations need, for CI's check of the release
#   fresh    CI's run of the README on a fresh Debian root
#   roots    CI's install of each .deb on a Debian root of its own architecture
#   all      every lane
#
# As root it runs apt-get itself, as anyone else through sudo. It never asks a question.
set -euo pipefail

packages_of() {
	case $1 in
	default) echo cmake ninja-build g++ libgtest-dev tmux ;;
	checks) echo "$(packages_of default)" clang libclang-rt-14-dev clang-tidy clang-format \
		cppcheck valgrind shellcheck git ;;
	package) echo "$(packages_of default)" dpkg-dev file lintian man-db ;;
	windows) echo cmake ninja-build tmux g++-mingw-w64-i686-posix g++-mingw-w64-x86-64-posix \
		googletest wine wine64 wine32:i386 unzip zip ;;
	# Each cross compiler brings its target's C library (libc6-ARCH-cross), which the emulator
	# runs the programs with.
	cross) echo "$(packages_of package)" googletest qemu-user g++-aarch64-linux-gnu \
		g++-arm-linux-gnueabihf g++-arm-linux-gnueabi g++-i686-linux-gnu \
		g++-mips64el-linux-gnuabi64 g++-mipsel-linux-gnu g++-powerpc64le-linux-gnu \
		g++-s390x-linux-gnu g++-riscv64-linux-gnu ;;
	fresh) echo debootstrap git ;;
	roots) echo mmdebstrap qemu-user-static arch-test ;;
	release) echo git reprotest disorderfs faketime locales ;;
	all) for lane in default checks package windows cross fresh roots release; do packages_of "$lane"; done ;;
	*)
		echo "setup: no lane '$1'; the lanes are default, checks, package, windows, cross, fresh, roots, release, all" >&2
		return 1
		;;
	esac
}

if (($# == 0)); then
	echo "usage: tools/setup.sh LANE...   (default, checks, package, windows, cross, fresh, roots, release or all)" >&2
	exit 2
fi
wanted=()
for lane in "$@"; do
	list=$(packages_of "$lane") || exit 2
	read -r -a lane_packages <<<"${list//$'\n'/ }"
	wanted+=("${lane_packages[@]}")
done

as_root() {
	if ((EUID == 0)); then
		"$@"
	else
		sudo "$@"
	fi
}

# The 32-bit Wine runs the 32-bit Windows program; it comes from Debian's i386 packages.
update=false
if [[ " ${wanted[*]} " == *:i386* ]] && ! dpkg --print-foreign-architectures | grep -qx i386; then
	echo "setup: adding the i386 architecture, for wine32:i386"
	as_root dpkg --add-architecture i386
	update=true
fi

missing=()
for package in $(printf '%s\n' "${wanted[@]}" | sort -u); do
	dpkg-query -W -f='${db:Status-Status}' "$package" 2>/dev/null | grep -qx installed ||
		missing+=("$package")
done
if ((${#missing[@]} == 0)) && ! $update; then
	echo "setup: everything for $* is installed"
	exit 0
fi

echo "setup: installing ${missing[*]}"
as_root env DEBIAN_FRONTEND=noninteractive apt-get update -q
if ((${#missing[@]})); then
	as_root env DEBIAN_FRONTEND=noninteractive \
		apt-get install -y -q --no-install-recommends "${missing[@]}"
fi
