#!/bin/sh
# Prints facts of the Debian architectures from cmake/architectures.txt, each column looked up
# by its name in the table's header row, so that a column added anywhere changes nothing here.
# Every shell or awk reader of the table goes through this script (CMake's is
# cmake/architectures.cmake). For each row chosen, in the table's order, it prints the values
# of the columns named, in the order named, on one line, split by one space.
#
# usage: sh tools/architecture.sh ARCH|--native|--cross|--all COLUMN...
#   ARCH      an architecture (the column debian)
#   --native  the build machine's own: the row whose column native is yes
#   --cross   every other row
set -eu
[ $# -ge 2 ] || {
	echo 'usage: sh tools/architecture.sh ARCH|--native|--cross|--all COLUMN...' >&2
	exit 2
}
table=$(dirname "$0")/../cmake/architectures.txt
[ -r "$table" ] || {
	echo "architecture: no table $table" >&2
	exit 2
}
rows=$1
shift
awk -v rows="$rows" -v wanted="$*" -v table="$table" '
	# stop MESSAGE: the table cannot answer; ends with status 1.
	function stop(message) {
		print "architecture: " table ": " message > "/dev/stderr"
		failed = 1
		exit 1
	}
	# The header row is the comment just above the first row: the names of the columns.
	/^#/ {
		comment = $0
		next
	}
	!NF { next }
	!columns {
		sub(/^#[ \t]*/, "", comment)
		columns = split(comment, names, /[ \t]+/)
		for (i = 1; i <= columns; i++)
			at[names[i]] = i
		count = split(wanted, asked, / /)
		for (i = 1; i <= count; i++)
			if (!(asked[i] in at))
				stop("no column " asked[i] "; the columns are " comment)
		if (!("debian" in at) || !("native" in at))
			stop("no column debian or native in the header row " comment)
	}
	{
		if (NF != columns)
			stop("the row of " $at["debian"] " has " NF " values for the " columns " columns")
		native = $at["native"]
		if (native != "yes" && native != "no")
			stop("the row of " $at["debian"] " has native " native ", not yes or no")
		natives += native == "yes"
		if (rows == "--all" || rows == $at["debian"] ||
			(rows == "--native" && native == "yes") || (rows == "--cross" && native == "no")) {
			line = ""
			for (i = 1; i <= count; i++)
				line = line (i > 1 ? " " : "") $at[asked[i]]
			out[++found] = line
		}
	}
	END {
		if (failed)
			exit 1
		if (natives != 1)
			stop(natives + 0 " rows are marked native; exactly one must be")
		if (!found && rows !~ /^--/)
			stop("no row for the architecture " rows)
		for (i = 1; i <= found; i++)
			print out[i]
	}
' "$table"
