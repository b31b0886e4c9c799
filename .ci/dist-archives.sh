#!/usr/bin/env bash
# The members of every archive in a folder of a release (its dist/, or one of the release
# check's own), read from the archives' own headers: every file is 0644, or 0755 where it is
# a program, every folder 0755, and nothing else is there; so none can be written to by its
# group or by others, whatever umask made it. That holds for each tarball (*.tar.gz), each
# zip, and the two tarballs in each .deb. And no tarball has a pax header (tar
# --format=posix): its records, such as each file's access and change times, would make the
# same release differ from one build to the next. The one pax header allowed is the global one
# that git archive writes into the source archive, which records the commit and nothing else.
# Every member that is not as it should be is named, with its archive.
#
# usage: bash .ci/dist-archives.sh DIR SOURCE_ARCHIVE COMMIT
#   SOURCE_ARCHIVE: the name of the source archive in DIR; COMMIT: the commit it was made of
set -Eeuo pipefail
if (($# != 3)); then
	echo "usage: bash .ci/dist-archives.sh DIR SOURCE_ARCHIVE COMMIT" >&2
	exit 2
fi
dist=$(cd "$1" && pwd -P)
source_archive=$2
commit=$3
# shellcheck source=.ci/lib/check.sh
. "$(dirname "$0")/lib/check.sh"

# tar_headers TAR: each header of the uncompressed tar file TAR, one a line, as "TYPE MODE
# NAME" (TYPE as the header's type flag has it, 0 for a file, 5 a folder, x and g pax headers;
# MODE in octal), and for a pax header, in place of its name, its records, each ended by ";".
# The tar is read as 512-byte blocks, one a line of od: a header, then its data, as many
# blocks as its size fills; blocks of zeros end it.
tar_headers() {
	od -An -v -tx1 -w512 "$1" | awk '
		BEGIN { for (i = 1; i < 256; i++) char[sprintf("%02x", i)] = sprintf("%c", i) }
		# text(AT, LENGTH): the header bytes from AT (from 0) up to LENGTH or a NUL, as text.
		function text(at, length_, s, i) {
			s = ""
			for (i = at; i < at + length_ && $(i + 1) != "00"; i++)
				s = s char[$(i + 1)]
			return s
		}
		function octal(s, n, i) {
			n = 0
			gsub(/ /, "", s)
			for (i = 1; i <= length(s); i++)
				n = n * 8 + substr(s, i, 1)
			return n
		}
		left > 0 {
			if (type == "x" || type == "g")
				records = records text(0, left < 512 ? left : 512)
			left -= 512
			if (left <= 0 && (type == "x" || type == "g")) {
				gsub(/\n/, ";", records)
				print type, mode, records
			}
			next
		}
		/^( 00)+$/ { next }
		{
			type = text(156, 1)
			if (type == "") type = 0
			mode = sprintf("%04o", octal(text(100, 8)) % 4096)
			name = text(0, 100)
			# A POSIX header may hold the start of a long name in its prefix field.
			if (text(257, 6) == "ustar" && text(263, 2) == "00" && text(345, 155) != "")
				name = text(345, 155) "/" name
			left = octal(text(124, 12))
			records = ""
			if (type != "x" && type != "g")
				print type, mode, name
		}
	'
}

# odd_tar_members TAR ARCHIVE: each header of TAR, a tarball of ARCHIVE, that is not as a
# release's are, one a line, saying why; the source archive's pax header is allowed where it
# is git archive's alone, the first, and records the commit.
odd_tar_members() {
	local type mode name first=yes
	tar_headers "$1" >"$scratch/headers"
	while read -r type mode name; do
		case $type:$mode in
		0:0644 | 0:0755 | 5:0755) ;;
		g:*)
			[ "$first" = yes ] && [ "$2" = "$source_archive" ] && [ "$name" = "52 comment=$commit;" ] ||
				echo "$2: a pax global header, not git archive's record of $commit alone: $name"
			;;
		x:*) echo "$2: a pax header (tar --format=posix?): $name" ;;
		0:* | 5:*) echo "$2: $name has the mode $mode" ;;
		*) echo "$2: $name is of the type $type, neither a file nor a folder" ;;
		esac
		first=no
	done <"$scratch/headers"
}

# odd_zip_members ZIP: each member of ZIP whose mode, as zipinfo shows it, is not a release's,
# one a line, saying why.
odd_zip_members() {
	local listing=$scratch/zip.listing
	zipinfo "$1" >"$listing"
	# Between its two lines of heading and its line of totals, a line for each member.
	[ "$(sed '1,2d;$d' "$listing" | grep -c '')" -eq "$(zipinfo -1 "$1" | grep -c '')" ] ||
		fail "$1: zipinfo lists its members in lines other than expected: $(cat "$listing")"
	sed '1,2d;$d' "$listing" | awk -v zip="${1##*/}" '
		$1 != "-rw-r--r--" && $1 != "-rwxr-xr-x" && $1 != "drwxr-xr-x" {
			print zip ": " $NF " has the mode " $1 " (" $3 ")"
		}'
}

odd=$scratch/odd
: >"$odd"
found=0
for path in "$dist"/*; do
	file=${path##*/}
	case $file in
	*.tar.gz)
		gzip -dc "$path" >"$scratch/archive.tar"
		odd_tar_members "$scratch/archive.tar" "$file" >>"$odd"
		;;
	*.zip) odd_zip_members "$path" >>"$odd" ;;
	*.deb)
		for part in ctrl fsys; do
			dpkg-deb "--$part-tarfile" "$path" >"$scratch/archive.tar"
			odd_tar_members "$scratch/archive.tar" "$file ($part)" >>"$odd"
		done
		;;
	*) continue ;;
	esac
	found=$((found + 1))
done
((found)) || fail "$dist holds no archive"
[ ! -s "$odd" ] || fail "members of $dist's archives that no release ships:
$(cat "$odd")"
echo "$check: every member of the $found archives in $dist is a file 0644 or 0755 or a folder 0755, with no pax header but git archive's"
